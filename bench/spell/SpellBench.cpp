#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

#include "BenchDictionary.h"
#include "platform/editor/RichTextBox.h"
#include "platform/spell/SpellDictionary.h"
#include "platform/spell/SpellMarks.h"
#include "platform/spell/SpellSession.h"

using namespace platform;

namespace {

using benchspell::TheFiles;

// About 1 MB of correctly spelt formatted text in paragraphs of ~600 characters.
std::string OneMegabyteNote() {
    static const char* const words[] = {"the",  "quick", "brown",    "fox",   "jumps",
                                        "over", "lazy",  "dog",      "while", "notes",
                                        "keep", "every", "shape",    "of",    "drawing",
                                        "safe", "and",   "readable", "for",   "reviewers"};
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    std::size_t i = 0;
    while (rtf.size() < 1'000'000) {
        for (int w = 0; w < 100; ++w, ++i) {
            if (i % 17 == 0)
                rtf += "{\\b ";
            rtf += words[i % 20];
            if (i % 17 == 0)
                rtf += "}";
            rtf += ' ';
        }
        rtf += "\\par\n";
    }
    return rtf + "}";
}

// The first full pass of the marks over a note just loaded, with a fresh
// dictionary (no word known yet), until its last slice.
void BM_MarksFirstFullPass(benchmark::State& state) {
    RichTextBox box;
    box.SetTextRTF(OneMegabyteNote());
    for (auto _ : state) {
        state.PauseTiming();
        auto marks = std::make_unique<SpellMarks>(box);
        marks->SetEnabled(false);
        state.ResumeTiming();
        marks->SetDictionaryFiles(TheFiles().main, QString());
        marks->SetEnabled(true);
        while (marks->Checking()) {
            QCoreApplication::processEvents();
        }
        state.PauseTiming();
        marks.reset();
        state.ResumeTiming();
    }
    state.counters["chars"] = box.TextLength();
}
BENCHMARK(BM_MarksFirstFullPass)->Unit(benchmark::kMillisecond)->Iterations(5);

// One keystroke in the middle of the note: only its paragraph is checked
// again. Argument 0 types without marks, the editor's own cost.
void BM_MarksKeystrokeInTheMiddle(benchmark::State& state) {
    RichTextBox box;
    box.SetTextRTF(OneMegabyteNote());
    std::unique_ptr<SpellMarks> marks;
    if (state.range(0) != 0) {
        marks = std::make_unique<SpellMarks>(box);
        marks->SetDictionaryFiles(TheFiles().main, QString());
    }
    QCoreApplication::processEvents();
    const int middle = box.TextLength() / 2;
    bool insert = true;
    for (auto _ : state) {
        if (insert) {
            box.SetSelStart(middle);
            box.SetSelText(QStringLiteral("x"));
        } else {
            box.SetSelStart(middle);
            box.SetSelLength(1);
            box.SetSelText(QString());
        }
        insert = !insert;
    }
}
BENCHMARK(BM_MarksKeystrokeInTheMiddle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A whole spell check of the note that finds no error.
void BM_CheckPassWithoutErrors(benchmark::State& state) {
    RichTextBox box;
    box.SetTextRTF(OneMegabyteNote());
    for (auto _ : state) {
        state.PauseTiming();
        auto dictionary = std::make_shared<SpellDictionary>(TheFiles().main, QString());
        state.ResumeTiming();
        SpellSession session(box, dictionary);
        const bool stopped = session.Next();
        benchmark::DoNotOptimize(stopped);
        if (stopped)
            state.SkipWithError("the note has an unknown word");
    }
}
BENCHMARK(BM_CheckPassWithoutErrors)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// The application lives in main: a static one is destroyed after Qt's own
// statics and crashed the program at its exit.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
