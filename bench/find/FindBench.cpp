// Replace All and Find Next on large formatted notes, against Qt's own
// QTextDocument::find with QTextCursor::insertText doing the same
// replacements, and against a replace-and-search-again loop over the editor.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <map>
#include <string>
#include <utility>

#include "BenchmarkMain.h"
#include "find/FindReplaceSearch.h"
#include "find/FindTarget.h"
#include "platform/editor/RichTextBox.h"

namespace {

constexpr const char* kWord = "zqx";
constexpr const char* kReplacement = "abcd";

// A formatted note of about `bytes` bytes of RTF (bold, italic, coloured and
// underlined runs, paragraphs of 80 words) holding `matches` occurrences of
// kWord spread evenly through it.
std::string FormattedNote(std::size_t bytes, std::size_t matches) {
    static const char* const kFiller[] = {"lorem", "ipsum", "dolor",  "sit",   "amet",
                                          "elit",  "sed",   "tempor", "magna", "labore"};
    static const char* const kRuns[] = {"{\\b ", "{\\i ", "{\\cf1 ", "{\\ul ", "{"};
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}"
        "{\\colortbl ;\\red200\\green0\\blue0;}\\viewkind4\\uc1\\pard\\f0\\fs22 ";
    const std::size_t words = bytes / 7;
    const std::size_t every = matches ? std::max<std::size_t>(1, words / matches) : words + 1;
    std::size_t placed = 0;
    for (std::size_t i = 0; i < words || placed < matches; ++i) {
        if (i % 8 == 0) {
            rtf += kRuns[(i / 8) % 5];  // a run of eight words in one format
        }
        if (i % every == every - 1 && placed < matches) {
            rtf += kWord;
            ++placed;
        } else {
            rtf += kFiller[i % 10];
        }
        rtf += ' ';
        if (i % 8 == 7) {
            rtf += "} ";
        }
        if (i % 80 == 79) {
            rtf += "\\par\n";
        }
    }
    rtf += "}}";  // the last run, if open (an unbalanced close is ignored), and the note
    return rtf;
}

const std::string& Note(std::size_t bytes, std::size_t matches) {
    static std::map<std::pair<std::size_t, std::size_t>, std::string> notes;
    auto& note = notes[{bytes, matches}];
    if (note.empty()) {
        note = FormattedNote(bytes, matches);
    }
    return note;
}

struct Editor {
    platform::RichTextBox box;
    Editor() {
        box.resize(600, 400);
        box.show();
    }
    void Load(const std::string& rtf) {
        box.SetTextRTF(rtf);
        box.SetSelStart(0);
        QApplication::processEvents();
    }
};

// Replace All as the dialog runs it, the pending events of the change
// included. Arg: the number of matches in a 1 MB note.
void BM_ReplaceAll(benchmark::State& state) {
    const std::string& rtf = Note(1 << 20, static_cast<std::size_t>(state.range(0)));
    Editor editor;
    find::RichTextBoxFindTarget target(editor.box);
    find::FindReplaceSearch search;
    int replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.Load(rtf);
        state.ResumeTiming();
        replaced = search.ReplaceAll(target, kWord, kReplacement, 0);
        QApplication::processEvents();
    }
    if (replaced != state.range(0)) {
        state.SkipWithError("wrong number of replacements");
    }
    state.counters["matches"] = replaced;
}

// The same replacements with QTextDocument::find and QTextCursor::insertText,
// in one edit block, on the same editor.
void BM_QtFindInsertText(benchmark::State& state) {
    const std::string& rtf = Note(1 << 20, static_cast<std::size_t>(state.range(0)));
    Editor editor;
    int replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.Load(rtf);
        state.ResumeTiming();
        QTextDocument* doc = editor.box.Document();
        QTextCursor block(doc);
        block.beginEditBlock();
        replaced = 0;
        for (QTextCursor at = doc->find(QLatin1String(kWord)); !at.isNull();
             at = doc->find(QLatin1String(kWord), at)) {
            at.insertText(QLatin1String(kReplacement));
            ++replaced;
        }
        block.endEditBlock();
        QApplication::processEvents();
    }
    if (replaced != state.range(0)) {
        state.SkipWithError("wrong number of replacements");
    }
    state.counters["matches"] = replaced;
}

// Find, replace the selection, find again from after it, through the
// editor's own operations: every replacement makes the next search read the
// whole note again.
void BM_EditorFindReplaceLoop(benchmark::State& state) {
    const std::string& rtf = Note(1 << 20, static_cast<std::size_t>(state.range(0)));
    Editor editor;
    int replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.Load(rtf);
        state.ResumeTiming();
        replaced = 0;
        for (int at = editor.box.Find(kWord, 0, -1, 0); at >= 0;
             at = editor.box.Find(kWord, editor.box.SelStart(), -1, 0)) {
            editor.box.SetSelText(kReplacement);
            ++replaced;
        }
        QApplication::processEvents();
    }
    if (replaced != state.range(0)) {
        state.SkipWithError("wrong number of replacements");
    }
    state.counters["matches"] = replaced;
}

// One Find Next step of a cycle through a 5 MB note with 1,000 matches, the
// editor shown; the first step of each note (which reads the note's text
// once) is left out. Arg: the dialog's flags.
void BM_FindNextStep(benchmark::State& state) {
    Editor editor;
    editor.Load(Note(5 << 20, 1000));
    find::RichTextBoxFindTarget target(editor.box);
    find::FindReplaceSearch search;
    search.BeginCycle(target);
    const int flags = static_cast<int>(state.range(0));
    search.FindNext(target, kWord, flags);
    for (int i = 0; i < 1001; ++i) {  // lays the note out once, as a first cycle does
        if (search.FindNext(target, kWord, flags) < 0) {
            search.BeginCycleAfterEnd(target);
        }
    }
    for (auto _ : state) {
        if (search.FindNext(target, kWord, flags) < 0) {
            search.BeginCycleAfterEnd(target);
        }
    }
}

// A whole first cycle through a 5 MB note just loaded, with its 1,000
// matches: each step also lays the note out as far as its match, so the view
// can show it. The counter is the time per step.
void BM_FindNextFirstCycle(benchmark::State& state) {
    Editor editor;
    find::RichTextBoxFindTarget target(editor.box);
    const std::string& rtf = Note(5 << 20, 1000);
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.Load(rtf);
        find::FindReplaceSearch search;
        search.BeginCycle(target);
        state.ResumeTiming();
        steps = 0;
        while (search.FindNext(target, kWord, 0) >= 0) {
            ++steps;
        }
    }
    if (steps != 1000) {
        state.SkipWithError("the cycle did not find every match once");
    }
    state.counters["per_step"] =
        benchmark::Counter(static_cast<double>(steps + 1) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The first Find Next in a 5 MB note just loaded: the note's plain text is
// read (and folded, without match case) and laid out up to the match.
void BM_FindNextFirstStep(benchmark::State& state) {
    Editor editor;
    find::RichTextBoxFindTarget target(editor.box);
    const std::string& rtf = Note(5 << 20, 1000);
    for (auto _ : state) {
        state.PauseTiming();
        editor.Load(rtf);
        editor.box.SetSelStart(editor.box.TextLength() / 2);
        find::FindReplaceSearch search;
        search.BeginCycle(target);
        state.ResumeTiming();
        benchmark::DoNotOptimize(search.FindNext(target, kWord, 0));
    }
}

}  // namespace

BENCHMARK(BM_ReplaceAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtFindInsertText)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFindReplaceLoop)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNextStep)->Arg(0)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindNextFirstCycle)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNextFirstStep)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return testcommon::RunBenchmarks<QApplication>(argc, argv);
}
