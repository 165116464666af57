// The host core on the corpus and on a generated large drawing (20,000
// shapes on 4 pages, three notes of about 2 KB each).

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "LargeDrawing.h"
#include "host/core/CellFormula.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"
#include "host/core/PartDeflater.h"

namespace {

// True only when LargePath() generated the drawing itself. main deletes the file only then, so a
// drawing supplied through JOTLET_BENCH_LARGE survives the run.
bool g_largeWritten = false;

// The static's initialiser runs on the first call, so one process generates the drawing at most
// once and all benchmarks share it. The callers reach it before their loop or with the timer
// paused, so generating it is never measured.
const std::string& LargePath() {
    static const std::string path = [] {
        if (const char* given = std::getenv("JOTLET_BENCH_LARGE")) {
            return std::string(given);  // an existing large drawing, for repeated runs
        }
        const char* dir = std::getenv("JOTLET_BENCH_DIR");
        // The process id in the name keeps two runs at the same time from writing or deleting each
        // other's drawing.
        const std::string p = std::string(dir ? dir : "/tmp") + "/jotlet-bench-large-" +
                              std::to_string(::getpid()) + ".vsdx";
        // 5,000 shapes a page. With three notes of at least 2,048 bytes each, that is about 123 MB
        // of note text before escaping and compression.
        benchhost::WriteLargeDrawing(p, 20000, 4, 2048);
        g_largeWritten = true;
        return p;
    }();
    return path;
}

std::string CorpusPath() {
    return std::string(JOTLET_TEST_DATA) + "/vsdx/aspose__Working-Shapes__Drawing1.vsdx";
}

// The drawing lives inside the loop body, so each iteration times its destruction as well as the
// open and the count.
void OpenAndIndex(benchmark::State& state, const std::string& path) {
    std::int64_t shapes = 0;
    for (auto _ : state) {
        auto d = host::Drawing::Open(path);
        // Reset in each pass, so the counter reports the shapes of one open and not a sum over the
        // iterations.
        shapes = 0;
        for (const auto& p : d->Pages()) {
            shapes += p->ShapeCount();
        }
        benchmark::DoNotOptimize(shapes);
    }
    state.counters["shapes"] = static_cast<double>(shapes);
    // The rate is in bytes of the compressed file on disk, not of the XML inside it.
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_OpenAndIndex_Corpus(benchmark::State& state) {
    OpenAndIndex(state, CorpusPath());
}
void BM_OpenAndIndex_Large(benchmark::State& state) {
    OpenAndIndex(state, LargePath());
}

// What `jotlet list` does after opening: every shape, three note cells, with text or not.
void BM_ListNotes_Large(benchmark::State& state) {
    // Opened once, outside the loop: only the walk over the shapes and their cells is timed.
    auto d = host::Drawing::Open(LargePath());
    for (auto _ : state) {
        std::int64_t withText = 0;
        for (const auto& p : d->Pages()) {
            for (host::ShapeNode* s : p->AllShapes()) {
                for (const char* cell : {"User.JotNote1", "User.JotNote2", "User.JotNote3"}) {
                    auto c = s->FindCell(cell, false);
                    // A shape without the cell gives a null result and counts as having no text.
                    // On the generated drawing this line runs 60,000 times an iteration.
                    withText += c && !c->Value().empty();
                }
            }
        }
        benchmark::DoNotOptimize(withText);
    }
}

// Writing note 2 into N shapes of a freshly opened drawing through the host
// interface, one undo step each, as the notes window saves a note into a
// selection. The first write to a shape also builds its cell index.
void BM_WriteNotes(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    // 2,008 characters, with quotes inside the text for QuoteFormula to handle. Built once before
    // the loop, so the quoting is not part of the time.
    const std::string formula = host::QuoteFormula(std::string(2000, 'n') + "\"quoted\"");
    std::size_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new application and document in each pass, so that every pass starts with an empty
        // undo list and with shapes not yet written to. Nothing is saved, so the shared file stays
        // as it was.
        auto app = host::HostApplication::Create();
        auto doc = app->Open(LargePath());
        std::vector<std::shared_ptr<hostapi::IShape>> shapes;
        for (const auto& p : doc->Model().Pages()) {
            for (host::ShapeNode* s : p->AllShapes()) {
                if (static_cast<int>(shapes.size()) < count) {
                    shapes.push_back(doc->ShapeObject(*s));
                }
            }
        }
        state.ResumeTiming();
        for (auto& shape : shapes) {
            // The three existence checks are part of the measured work. A shape that lacks one of
            // the cells is passed over, and undoSteps then comes out below the count asked for.
            if (shape->CellExists("User.JotNote1", 0) && shape->CellExists("User.JotNote2", 0) &&
                shape->CellExists("User.JotNote3", 0)) {
                const auto scope = app->BeginUndoScope("Save Note 2");
                shape->Cells("User.JotNote2")->SetFormula(formula);
                app->EndUndoScope(scope, true);
            }
        }
        state.PauseTiming();
        // Read while the document still exists. After it the shape handles go first, then the
        // document, then the application, all with the timer stopped.
        steps = doc->Model().UndoNames().size();
        shapes.clear();
        doc.reset();
        app.reset();
        // The next pass begins with PauseTiming, which needs a running timer.
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
    state.counters["undoSteps"] = static_cast<double>(steps);
}

// Saving after one note changed, against re-serialising that one page alone.
void BM_SaveAfterOneNote_Large(benchmark::State& state) {
    // Works on a copy, because the saves overwrite their file and the other benchmarks read the
    // shared drawing.
    const std::string copy = LargePath() + ".save.vsdx";
    std::filesystem::copy_file(LargePath(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    auto d = host::Drawing::Open(copy);
    host::ShapeNode* s = d->Pages()[0]->Shapes().front();
    int i = 0;
    for (auto _ : state) {
        // The number makes each pass write a different text ("change 1", "change 2"), so every
        // save has a real change to store.
        d->SetFormula(*s, "User.JotNote1", host::QuoteFormula("change " + std::to_string(++i)));
        d->Save(copy);
    }
    std::filesystem::remove(copy);
}

void BM_SerializeOnePage_Large(benchmark::State& state) {
    auto d = host::Drawing::Open(LargePath());
    // A reference into the open drawing, so d has to stay alive through the loop.
    pugi::xml_document& page = d->Parts().Xml(d->Pages()[0]->PartName());
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = host::Package::Serialize(page).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pageBytes"] = static_cast<double>(bytes);
}

// Deflating one page written afresh, as a save does (every core once it is
// larger than one piece), against the page's text: time, and the size
// against zlib's level 6 over the whole text in one stream.
void BM_DeflatePage(benchmark::State& state) {
    const std::string text = benchhost::LargePageXml(static_cast<int>(state.range(0)), 2048);
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size(), host::Package::kParseOptions)) {
        state.SkipWithError("the page does not parse");
        return;
    }
    std::vector<char> out;
    for (auto _ : state) {
        // clear() keeps the capacity, so later iterations reuse the buffer grown by the first.
        out.clear();
        host::DeflateXml(doc, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Goes into compress2 as the room available, the worst case for this text, and comes back as
    // the size really used, which the ratio below divides by.
    uLongf oneStream = compressBound(static_cast<uLong>(text.size()));
    std::vector<Bytef> whole(oneStream);
    compress2(whole.data(), &oneStream, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), 6);
    state.counters["pageMB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["deflatedMB"] = static_cast<double>(out.size()) / 1e6;
    // Above 1 means larger than the single stream: 1.02 is 2% more.
    state.counters["vsOneStream"] =
        static_cast<double>(out.size()) / static_cast<double>(oneStream);
    state.counters["threads"] = static_cast<double>(host::DeflateThreads(doc));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}

}  // namespace

// Wall-clock time, because the work may be spread over several threads and the CPU time of the
// calling thread alone would leave out the others.
BENCHMARK(BM_DeflatePage)
    ->Arg(1250)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_OpenAndIndex_Corpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndIndex_Large)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListNotes_Large)->Unit(benchmark::kMillisecond);
// Range adds the powers of the multiplier that lie between its ends, not doublings of the lower
// end: the counts are 1250, 2048, 4096, 8192 and 10000.
BENCHMARK(BM_WriteNotes)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SerializeOnePage_Large)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveAfterOneNote_Large)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Here LargePath() just returns the stored path. Without the flag, the call would generate a
    // drawing in a run that never needed one.
    if (g_largeWritten) {
        std::filesystem::remove(LargePath());
    }
    return 0;
}
