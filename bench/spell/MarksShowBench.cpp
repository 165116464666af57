// Showing a large note in the notes editor with spelling marks on, beside the
// same with marks off: the time until the note is shown, the time until every
// mark is made, and the longest the event loop is kept from input while the
// marks are made.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "BenchDictionary.h"
#include "SpellNoteGenerator.h"
#include "platform/editor/RichTextBox.h"
#include "platform/spell/SpellMarks.h"

using namespace platform;

namespace {

using benchspell::TheFiles;

// Input is watched for at least this long after the note is shown.
constexpr qint64 kWindowNs = 1'000'000'000;

std::string ReadCorpus(const char* name) {
    QFile file(QStringLiteral(JOTLET_CORPUS "/rtf/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

// One note shown in a fresh pane, as opening the notes of another shape does,
// with a dictionary that knows no word yet. The iteration's time is the time
// until the note is on the screen (read, laid out, painted, and whatever
// the marks do before the event loop is free again).
void ShowNote(benchmark::State& state, const std::string& rtf, bool marking) {
    double allMarksMs = 0;
    double worstBlockMs = 0;
    int marks = 0;
    for (auto _ : state) {
        RichTextBox box;
        box.resize(600, 400);
        box.show();
        auto spellMarks = std::make_unique<SpellMarks>(box);
        spellMarks->SetEnabled(marking);
        spellMarks->SetDictionaryFiles(TheFiles().main, QString());
        QCoreApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        box.SetTextRTF(rtf);
        QCoreApplication::processEvents();
        box.Editor()->viewport()->repaint();
        const qint64 shownNs = clock.nsecsElapsed();
        const double shown = shownNs / 1e9;
        state.SetIterationTime(shown);

        // Input waits at most as long as the longest gap between the ticks
        // of a 1 ms timer while the marks are made.
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 worstGap = 0;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            worstGap = std::max(worstGap, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        ticks.start();
        while (spellMarks->Checking()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        allMarksMs += clock.nsecsElapsed() / 1e6;
        // The editor's own work after showing (laying out the rest of the
        // note) blocks input too, marks or not: the same window for both.
        while (clock.nsecsElapsed() < shownNs + kWindowNs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        ticks.stop();
        worstBlockMs = std::max(worstBlockMs, worstGap / 1e6);
        marks = static_cast<int>(spellMarks->Marks().size());
    }
    state.counters["all_marks_ms"] = allMarksMs / static_cast<double>(state.iterations());
    state.counters["worst_block_ms"] = worstBlockMs;
    state.counters["marks"] = marks;
    state.counters["MB"] = static_cast<double>(rtf.size()) / 1e6;
}

struct Input {
    std::string name;
    std::string rtf;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    static std::vector<Input> inputs;
    for (const auto& [label, bytes] :
         {std::pair{"0.25MB", std::size_t{250'000}}, std::pair{"1MB", std::size_t{1'000'000}},
          std::pair{"5MB", std::size_t{5'000'000}}}) {
        inputs.push_back(
            {std::string("text_") + label, spellbench::GenerateMarkedNote(bytes, false)});
        inputs.push_back(
            {std::string("tables_") + label, spellbench::GenerateMarkedNote(bytes, true)});
    }
    if (std::string real = ReadCorpus("striprtf/issue_29_good.rtf"); !real.empty()) {
        inputs.push_back({"striprtf_issue_29_good", std::move(real)});
    }
    for (const Input& input : inputs) {
        for (const bool marking : {false, true}) {
            const std::string name =
                "ShowNote/" + input.name + (marking ? "/marks_on" : "/marks_off");
            benchmark::RegisterBenchmark(
                name.c_str(),
                [&input, marking](benchmark::State& state) { ShowNote(state, input.rtf, marking); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(input.rtf.size() > 2'000'000 ? 2 : 3);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
