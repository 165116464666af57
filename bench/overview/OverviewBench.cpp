// The Notes overview on the generated 20,000-shape drawing with three notes
// on every shape: building the index of the whole drawing, one keystroke of
// search (the rows matching the query typed so far), and the same keystroke
// through the pane's table model (filtered and sorted again).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

#include "SyntheticDrawing.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "notes/cells/NoteCells.h"
#include "overview/NotesIndex.h"
#include "overview/OverviewModel.h"

namespace {

constexpr int kShapes = 20000;

struct LargeDrawing {
    QTemporaryDir dir;
    std::shared_ptr<host::HostApplication> app = host::HostApplication::Create();
    std::shared_ptr<host::HostDocument> doc;
    LargeDrawing() {
        const std::string path = dir.filePath(QStringLiteral("large.vsdx")).toStdString();
        hostui::bench::WriteSyntheticDrawing(path, kShapes);
        doc = app->Open(path);
        auto shapes = doc->Pages()->Item(1)->Shapes();
        const std::string rtf =
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Check the {\\b load} of part ";
        for (std::int32_t i = 1; i <= shapes->Count(); ++i) {
            auto shape = shapes->Item(i);
            const std::string n = std::to_string(i);
            NoteCells::WriteNote(*shape, 1, "Reviewed by team " + n);
            NoteCells::WriteNote(*shape, 2, rtf + n + "\\par Second paragraph\\par}");
            NoteCells::WriteNote(*shape, 3, "Supplier " + n + " confirmed the dates");
        }
    }
};

LargeDrawing& Drawing() {
    static LargeDrawing drawing;
    return drawing;
}

void BM_BuildOverview(benchmark::State& state) {
    LargeDrawing& d = Drawing();
    for (auto _ : state) {
        overview::NotesIndex index;
        index.Build(*d.doc);
        benchmark::DoNotOptimize(index.Rows().size());
    }
    state.counters["rows"] = static_cast<double>(kShapes);
}
BENCHMARK(BM_BuildOverview)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchKeystroke(benchmark::State& state) {
    LargeDrawing& d = Drawing();
    overview::NotesIndex index;
    index.Build(*d.doc);
    const QString query = QStringLiteral("supplier 1999");  // matches a handful of rows
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.Matching(query, static_cast<int>(state.range(0))).size());
    }
}
BENCHMARK(BM_SearchKeystroke)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// One keystroke in the pane's search box: the table's rows filtered again and
// put in the order of the sorted column (0 Page, 3 the first line of note 1),
// for a query that keeps a handful of rows and for the box emptied (every row).
void BM_PaneKeystroke(benchmark::State& state) {
    LargeDrawing& d = Drawing();
    overview::NotesIndex index;
    index.Build(*d.doc);
    overview::OverviewModel model;
    model.SetIndex(&index);
    model.sort(static_cast<int>(state.range(0)), Qt::AscendingOrder);
    const bool everything = state.range(1) != 0;
    const QString typed[2] = {everything ? QString() : QStringLiteral("supplier 199"),
                              QStringLiteral("supplier 1999")};
    int k = 0;
    for (auto _ : state) {
        // Each keystroke changes the query: from the emptied box to a query
        // and back, or one letter more and less.
        model.SetFilter(typed[k++ % 2], 0);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_PaneKeystroke)
    ->Args({overview::OverviewModel::PageColumn, 0})
    ->Args({overview::OverviewModel::PageColumn, 1})
    ->Args({overview::OverviewModel::Note1Column, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
