/*
 * Times the add-in working on a real drawing: showing a large note when its shape is selected, and
 * saving a short note into many selected shapes. Each of these benchmarks builds its own Session,
 * brings it into the wanted state outside the timed loop, and then drives it through the host
 * window's selection and the notes form's save handler. A further benchmark loads the same large
 * note into an editor alone, which shows how much of the selection time is the load itself.
 */
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "BenchmarkMain.h"
#include "HostDrawing.h"
#include "RtfNoteGenerator.h"
#include "ScriptedPlatform.h"
#include "addin/Application.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostWindow.h"
#include "platform/editor/RichTextBox.h"
#include "window/frmJotNotesMain.h"

namespace {

// A host with the test drawing's seven boxes pasted up to `shapes` shapes,
// and the add-in displayed on it, with scripted services so nothing waits on
// a person.
struct Session {
    explicit Session(std::size_t shapes) {
        host = copy.AppPtr();
        copy.Open();
        document = copy.Document();
        auto& window = *document->DrawingWindow();
        auto& drawing = document->Model();
        auto& page = *drawing.Pages().at(0);
        const std::string copied = drawing.CopyShapes(page.Shapes());
        // The copy is taken once, before the loop, so each paste adds the same set rather than
        // doubling the page. The count may overshoot: from seven shapes, a request for 100 ends at
        // 105, and Shapes(n) then takes just the first n.
        while (page.Shapes().size() < shapes) {
            drawing.PasteShapes(page, copied, 0.1, 0.1);
        }
        (void)window;
        // Displayed last, once the document is open and the page filled, so the pasting above runs
        // before the add-in is shown.
        controller.Display(host);
    }
    host::HostWindow& Window() { return *document->DrawingWindow(); }
    // n must not exceed the number of shapes on the page, as the end of the range is not checked.
    std::vector<host::ShapeNode*> Shapes(std::size_t n) {
        const auto& all = document->Model().Pages().at(0)->Shapes();
        return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n)};
    }
    window::frmJotNotesMain& Form() { return *controller.NotesWindow(); }

    // Declaration order matters: scripted takes its registry path from copy, and controller,
    // declared last, is destroyed before the host, the document and the scripted services.
    testcommon::HostDrawing copy{"libvisio__color-boxes.vsdx", "drawing.vsdx"};
    testcommon::ScriptedPlatform scripted{testcommon::ScriptedPlatform::kMessageBoxes |
                                              testcommon::ScriptedPlatform::kMousePointer |
                                              testcommon::ScriptedPlatform::kEventPump,
                                          copy.FilePath("registry.ini")};
    std::shared_ptr<host::HostApplication> host;
    std::shared_ptr<host::HostDocument> document;
    jotlet::Application controller;
};

// Generated on the first call and then shared, so the benchmarks that use it load the identical
// text.
const std::string& LargeNote() {
    static const std::string note = rtfbench::GenerateNote(1 << 20);
    return note;
}

// The bare load: the same RTF into a bare editor.
void BM_EditorSetTextRtf1MB(benchmark::State& state) {
    platform::RichTextBox editor;
    for (auto _ : state) {
        editor.SetTextRTF(LargeNote());
        benchmark::DoNotOptimize(editor.TextLength());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * LargeNote().size()));
}
BENCHMARK(BM_EditorSetTextRtf1MB)->Unit(benchmark::kMillisecond);

// Selecting the shape until its note is shown in the window.
void BM_SelectShapeWith1MBNote(benchmark::State& state) {
    Session session(7);
    auto shapes = session.Shapes(2);
    session.Window().Select({shapes[0]});
    // Text and save must follow the selection of shapes[0], so that the note is stored there and
    // reselecting that shape has it to load.
    session.Form().txtCurrentNote->SetTextRTF(LargeNote());
    session.Form().ButtonSaveNoteClick();
    for (auto _ : state) {
        // Moving to the other shape is not timed, but it is needed: without it the next Select
        // would name the shape already selected.
        state.PauseTiming();
        session.Window().Select({shapes[1]});
        state.ResumeTiming();
        session.Window().Select({shapes[0]});
        benchmark::DoNotOptimize(session.Form().txtCurrentNote->TextLength());
    }
}
BENCHMARK(BM_SelectShapeWith1MBNote)->Unit(benchmark::kMillisecond);

// A save of a short formatted note into N selected shapes, cells in place.
void BM_SaveIntoSelectedShapes(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    Session session(count);
    session.Window().Select(session.Shapes(count));
    session.Form().txtCurrentNote->SetTextRTF(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 A \\b short\\b0  note.\\par}");
    session.Form().ButtonSaveNoteClick();  // creates the cells once
    for (auto _ : state) {
        session.Form().ButtonSaveNoteClick();
    }
    // Counts shapes, not saves, so the rates for 100 and 1000 shapes can be compared directly.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_SaveIntoSelectedShapes)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return testcommon::RunBenchmarks<QApplication>(argc, argv);
}
