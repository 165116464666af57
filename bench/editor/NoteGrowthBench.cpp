// How the time to show and report one note grows with its size: a note of N
// distinct fonts (and colours) and a note of a table of N rows, read into a
// document, set into the editor and laid out, and written as the report's
// HTML, at N = 1k, 10k and 40k. Each time should grow as N does; Google
// Benchmark's fitted complexity (the _BigO line) says how it grows.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>

#include <map>
#include <string>
#include <utility>

#include "BenchmarkMain.h"
#include "NoteHtml.h"
#include "RtfNoteGenerator.h"
#include "platform/editor/RichTextBox.h"
#include "rtf/qt/RtfReader.h"

namespace {

enum class Kind { Fonts, Rows };

// The generated notes, made once each.
const std::string& Note(Kind kind, int n) {
    static std::map<std::pair<Kind, int>, std::string> notes;
    auto it = notes.find({kind, n});
    if (it == notes.end()) {
        std::string rtf =
            kind == Kind::Fonts ? rtfbench::GenerateFontsNote(n) : rtfbench::GenerateTableNote(n);
        it = notes.emplace(std::pair{kind, n}, std::move(rtf)).first;
    }
    return it->second;
}

void Read(benchmark::State& state, Kind kind) {
    const std::string& rtf = Note(kind, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QTextDocument doc;
        rtf::ReadRtfIntoDocument(rtf, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetComplexityN(state.range(0));
}

// The editor's whole path: read, show, and lay the document out (the layout
// is otherwise deferred to the first paint).
void SetTextRtf(benchmark::State& state, Kind kind) {
    const std::string& rtf = Note(kind, static_cast<int>(state.range(0)));
    platform::RichTextBox box;
    box.resize(600, 400);
    box.show();
    for (auto _ : state) {
        box.SetTextRTF(rtf);
        benchmark::DoNotOptimize(box.Document()->documentLayout()->documentSize());
        QCoreApplication::processEvents();
    }
    state.SetComplexityN(state.range(0));
}

// The note's part of `export --format html`: read, then written as HTML.
void Html(benchmark::State& state, Kind kind) {
    const std::string& rtf = Note(kind, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QTextDocument doc;
        rtf::ReadRtfIntoDocument(rtf, doc);
        const std::string html = cli::DocumentAsHtml(doc);
        benchmark::DoNotOptimize(html.data());
    }
    state.SetComplexityN(state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();
}

BENCHMARK_CAPTURE(Read, Fonts, Kind::Fonts)->Apply(Sizes);
BENCHMARK_CAPTURE(Read, Rows, Kind::Rows)->Apply(Sizes);
BENCHMARK_CAPTURE(SetTextRtf, Fonts, Kind::Fonts)->Apply(Sizes);
BENCHMARK_CAPTURE(SetTextRtf, Rows, Kind::Rows)->Apply(Sizes);
BENCHMARK_CAPTURE(Html, Fonts, Kind::Fonts)->Apply(Sizes);
BENCHMARK_CAPTURE(Html, Rows, Kind::Rows)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    return testcommon::RunBenchmarks<QApplication>(argc, argv);
}
