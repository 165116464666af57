/*
 * Compares the project's RTF code with Qt's HTML code on the same documents. Each input is parsed
 * once into a QTextDocument, and its HTML is made from that document, so both sides carry the same
 * content. Writing is timed for every input, corpus files and generated notes alike, while loading
 * into a visible editor is timed for the generated ones only. The benchmarks are registered at run
 * time, because the corpus files are known only after the directory has been searched.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>
#include <string>
#include <vector>

#include "RtfNoteGenerator.h"
#include "platform/editor/RichTextBox.h"
#include "rtf/qt/RtfReader.h"
#include "rtf/qt/RtfWriter.h"

namespace {

struct Input {
    std::string name;
    std::string rtf;
    std::unique_ptr<QTextDocument> doc;
    QString html;
};

// The registered benchmarks hold pointers into this vector, so it must not grow once registration
// has begun.
std::vector<Input>& Inputs() {
    static std::vector<Input> inputs;
    return inputs;
}

void AddInput(std::string name, std::string rtf) {
    Input input;
    input.name = std::move(name);
    input.rtf = std::move(rtf);
    input.doc = std::make_unique<QTextDocument>();
    // The parse happens here, outside any timed loop, so the write benchmarks measure the writing
    // alone.
    rtf::ReadRtfIntoDocument(input.rtf, *input.doc);
    input.html = input.doc->toHtml();
    Inputs().push_back(std::move(input));
}

void BM_WriteRtf(benchmark::State& state, const Input* input) {
    for (auto _ : state) {
        const std::string out = rtf::WriteRtfFromDocument(*input->doc);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_ToHtml(benchmark::State& state, const Input* input) {
    for (auto _ : state) {
        const QString out = input->doc->toHtml();
        benchmark::DoNotOptimize(out.constData());
    }
}

// Setting the note and showing it (the pending layout and paint events of the
// visible part), as the notes window does on every selection change.
void BM_SetTextRTF(benchmark::State& state, const Input* input) {
    platform::RichTextBox box;
    box.resize(600, 400);
    box.show();
    for (auto _ : state) {
        // The same box is reused, so from the second pass on the time includes replacing the
        // previous note.
        box.SetTextRTF(input->rtf);
        QCoreApplication::processEvents();
    }
}

// The Qt counterpart of BM_SetTextRTF: same widget size and event handling, so the two differ in
// the editor and the format loaded.
void BM_SetHtml(benchmark::State& state, const Input* input) {
    QTextEdit edit;
    edit.resize(600, 400);
    edit.show();
    for (auto _ : state) {
        edit.setHtml(input->html);
        QCoreApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before AddInput and the benchmarks, which create text documents and widgets.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QDirIterator it(QStringLiteral(JOTLET_CORPUS "/rtf"), {QStringLiteral("*.rtf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) {
        files << it.next();
    }
    // QDirIterator promises no order; sorting keeps the benchmarks in the same sequence from run
    // to run.
    files.sort();
    for (const QString& path : files) {
        QFile file(path);
        // Empty files and files that cannot be opened are skipped silently.
        if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
            AddInput(
                QDir(QStringLiteral(JOTLET_CORPUS "/rtf")).relativeFilePath(path).toStdString(),
                file.readAll().toStdString());
        }
    }
    AddInput("generated_1MB", rtfbench::GenerateNote(1u << 20));
    AddInput("generated_5MB", rtfbench::GenerateNote(5u << 20));

    // Starts only after the last AddInput: a later push_back could move the elements and leave the
    // registered pointers dangling.
    for (const Input& input : Inputs()) {
        benchmark::RegisterBenchmark(("Write/" + input.name).c_str(), BM_WriteRtf, &input)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("ToHtml/" + input.name).c_str(), BM_ToHtml, &input)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const Input& input : Inputs()) {
        // rfind with position 0 can match only at the start, so this is a prefix test.
        if (input.name.rfind("generated_", 0) == 0) {
            benchmark::RegisterBenchmark(("SetTextRTF/" + input.name).c_str(), BM_SetTextRTF,
                                         &input)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("SetHtml/" + input.name).c_str(), BM_SetHtml, &input)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
