#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkMain.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostWindow.h"
#include "notes/cells/modTarnLib32API.h"
#include "notes/modGeneral.h"
#include "platform/editor/RichTextBox.h"
#include "platform/msgbox/ScriptedMessageBoxService.h"

namespace {

// The largest drawing and a formatted note of the repository's test data, so
// the benchmark runs on any checkout.
const char* const kDrawing = JOTLET_TEST_DATA "/vsdx/aspose__Working-Shapes__Drawing1.vsdx";
const char* const kNote = JOTLET_TEST_DATA "/rtf/pandoc/formatting.rtf";

std::string ReadFile(const char* path) {
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

// The drawing opened through the host, its window on the foreground page
// with the most shapes.
struct Fixture {
    std::shared_ptr<host::HostApplication> app = host::HostApplication::Create();
    std::shared_ptr<host::HostDocument> doc;

    // False (with the reason in `problem`) when the drawing cannot be read.
    bool Open(std::string& problem) {
        try {
            doc = app->Open(kDrawing);
        } catch (const base::RuntimeError& e) {
            problem = e.Description();
            return false;
        }
        const auto& pages = doc->Model().Pages();
        std::size_t best = pages.size();
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (!pages[i]->IsBackground() &&
                (best == pages.size() ||
                 pages[i]->AllShapes().size() > pages[best]->AllShapes().size())) {
                best = i;
            }
        }
        if (best == pages.size() || pages[best]->AllShapes().empty()) {
            problem = std::string(kDrawing) + ": no foreground page with shapes";
            return false;
        }
        doc->DrawingWindow()->SetPageIndex(best);
        return true;
    }
    // Every shape of the page, sub-shapes of groups included.
    std::shared_ptr<hostapi::ISelection> SelectAll() {
        const auto& page = *doc->Model().Pages()[doc->DrawingWindow()->PageIndex()];
        doc->DrawingWindow()->Select(page.AllShapes());
        return doc->DrawingWindow()->Selection();
    }
};

// One save of a formatted note (format 0) into every shape of the drawing's
// fullest page: cells created on the first run, one undo step each. The
// iterations are few because every step keeps the note for undo.
void BM_SaveNoteToEveryShape(benchmark::State& state) {
    platform::ScriptedMessageBoxService boxes;
    platform::ScopedMessageBoxOverride quiet(boxes);
    Fixture fixture;
    std::string problem;
    if (!fixture.Open(problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    platform::RichTextBox editor;
    editor.SetTextRTF(ReadFile(kNote));
    const std::shared_ptr<hostapi::ISelection> selection = fixture.SelectAll();
    for (auto _ : state) {
        modGeneral::SaveNoteToShape(selection.get(), &editor, 2, 0);
    }
    state.counters["shapes"] = selection->Count();
    state.counters["boxes"] = static_cast<double>(boxes.Shown().size());
}
BENCHMARK(BM_SaveNoteToEveryShape)->Unit(benchmark::kMillisecond)->Iterations(20);

// Loading that note back into the editor from each shape in turn.
void BM_LoadNoteFromEveryShape(benchmark::State& state) {
    platform::ScriptedMessageBoxService boxes;
    platform::ScopedMessageBoxOverride quiet(boxes);
    Fixture fixture;
    std::string problem;
    if (!fixture.Open(problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    platform::RichTextBox editor;
    editor.SetTextRTF(ReadFile(kNote));
    const std::shared_ptr<hostapi::ISelection> selection = fixture.SelectAll();
    modGeneral::SaveNoteToShape(selection.get(), &editor, 1, 0);
    platform::RichTextBox loaded;
    for (auto _ : state) {
        for (std::int32_t i = 1; i <= selection->Count(); ++i) {
            modGeneral::LoadNoteFromShape(selection->Item(i).get(), &loaded, 1);
        }
    }
    state.counters["shapes"] = selection->Count();
}
BENCHMARK(BM_LoadNoteFromEveryShape)->Unit(benchmark::kMillisecond);

// Quoting and unquoting a note of `range` characters, one in ten a quote.
void BM_FormulaRoundTrip(benchmark::State& state) {
    QString text;
    for (qint64 i = 0; i < state.range(0); ++i) {
        text += (i % 10 == 0) ? QChar(u'"') : QChar(u'a' + static_cast<char16_t>(i % 26));
    }
    for (auto _ : state) {
        const QString formula = modTarnLib32API::FormatStringForVisioOrSQLVBWrap(text, true);
        benchmark::DoNotOptimize(modTarnLib32API::GetStringFromVisioVBWrap(formula));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_FormulaRoundTrip)->Arg(1 << 10)->Arg(1 << 20);

}  // namespace

int main(int argc, char** argv) {
    return testcommon::RunBenchmarks<QApplication>(argc, argv);
}
