// Import and export of a large RTF note through the file commands, side by
// side with what they are built on: the editor's own RTF load and the bare
// RTF writer. Printing a long note to a PDF file through the print command.
//
// Goals: import within 1.5 times the bare load, export within 1.5 times the
// bare writer, 100 pages printed in under 2 s.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextDocument>

#include <string>

#include "BenchmarkMain.h"
#include "RtfNoteGenerator.h"
#include "files/NoteFileCommands.h"
#include "platform/editor/RichTextBox.h"
#include "platform/filedialog/FileDialog.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/msgbox/ScriptedMessageBoxService.h"
#include "platform/printer/Printer.h"
#include "rtf/qt/RtfWriter.h"

namespace {

constexpr int kYes = 6;

// The notes window as the file commands see it: one editor.
class NoteTarget final : public files::INoteFileTarget {
  public:
    NoteTarget() { m_editor.resize(600, 400); }
    platform::RichTextBox& NoteEditor() override { return m_editor; }
    QWidget* DialogOwner() override { return nullptr; }
    platform::WindowHandle MessageOwner() override { return 0; }
    void StoreUnsavedChanges() override {}
    void MarkNoteChanged() override {}
    void PasteIntoNote() override { m_editor.Paste(); }

  private:
    platform::RichTextBox m_editor;
};

struct Fixture {
    QTemporaryDir folder;
    std::string note = rtfbench::GenerateNote(5u << 20);
    QString notePath = folder.filePath(QStringLiteral("note.rtf"));
    platform::ScriptedFileDialogService dialogs;
    platform::ScopedFileDialogOverride useDialogs{dialogs};
    platform::ScriptedMessageBoxService boxes;
    platform::ScopedMessageBoxOverride useBoxes{boxes};

    Fixture() {
        QFile file(notePath);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(note.data(), static_cast<qint64>(note.size())) !=
                static_cast<qint64>(note.size())) {
            qFatal("cannot write the note file");
        }
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_EditorLoadsRtf(benchmark::State& state) {
    Fixture& f = Shared();
    NoteTarget target;
    for (auto _ : state) {
        target.NoteEditor().SetTextRTF(f.note);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.note.size()));
}

void BM_ImportCommand(benchmark::State& state) {
    Fixture& f = Shared();
    NoteTarget target;
    for (auto _ : state) {
        f.dialogs.QueuePath(f.notePath);
        f.boxes.QueueAnswer(kYes);
        files::ButtonOpenClicked(target);
    }
    if (!target.NoteEditor().LoadProblem().isEmpty() ||
        target.NoteEditor().Text().size() < 1000000) {
        state.SkipWithError("the note was not imported");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.note.size()));
}

void BM_WriterWritesRtf(benchmark::State& state) {
    Fixture& f = Shared();
    NoteTarget target;
    target.NoteEditor().SetTextRTF(f.note);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string out = rtf::WriteRtfFromDocument(*target.NoteEditor().Document());
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_ExportCommand(benchmark::State& state) {
    Fixture& f = Shared();
    NoteTarget target;
    target.NoteEditor().SetTextRTF(f.note);
    const QString out = f.folder.filePath(QStringLiteral("exported.rtf"));
    for (auto _ : state) {
        f.dialogs.QueuePath(out);
        files::ButtonSaveAsClick(target);
    }
    const qint64 size = QFileInfo(out).size();
    if (size < 1000000) {
        state.SkipWithError("the note was not exported");
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// A note of `pages` printed pages of formatted text: lines of words with bold
// and italic runs, a paragraph break every few lines.
std::string LongNote(int pages) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs22 ";
    // Some 55 lines of 11-point text fit a letter or A4 page inside one-inch
    // margins; a few more make sure of the count.
    for (int line = 1; line <= pages * 57; ++line) {
        rtf += "Line " + std::to_string(line) +
               " of the note, with {\\b bold} and {\\i italic} words.";
        rtf += line % 6 == 0 ? "\\par\n" : "\\line\n";
    }
    return rtf + "}";
}

int PdfPages(const QString& pdf) {
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray bytes = file.readAll();
    int pages = 0;
    for (qsizetype at = bytes.indexOf("/Type /Page"); at >= 0;
         at = bytes.indexOf("/Type /Page", at + 1)) {
        pages += bytes.mid(at + 11, 1) != "s";
    }
    return pages;
}

void BM_PrintCommand(benchmark::State& state) {
    Fixture& f = Shared();
    NoteTarget target;
    target.NoteEditor().SetTextRTF(LongNote(static_cast<int>(state.range(0))));
    platform::ScriptedPrinterService printer(f.folder.path());
    printer.outputFile = f.folder.filePath(QStringLiteral("printed.pdf"));
    platform::ScopedPrinterOverride usePrinter(printer);
    for (auto _ : state) {
        printer.QueueCopies(1);
        files::ButtonPrintClicked(target);
    }
    const int pages = PdfPages(printer.outputFile);
    if (pages < state.range(0)) {
        state.SkipWithError(("fewer pages than asked for: " + std::to_string(pages)).c_str());
    }
    state.counters["pages"] = pages;
}

}  // namespace

BENCHMARK(BM_EditorLoadsRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriterWritesRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintCommand)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return testcommon::RunBenchmarks<QApplication>(argc, argv);
}
