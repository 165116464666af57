// The Notes overview on the generated 20,000-shape drawing with three notes
// on every shape: building the index of the whole drawing, and one keystroke
// of search (the rows matching the query typed so far).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

#include "SyntheticDrawing.h"
#include "host/HostApplication.h"
#include "notes/NoteCells.h"
#include "overview/NotesIndex.h"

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

}  // namespace

BENCHMARK_MAIN();
