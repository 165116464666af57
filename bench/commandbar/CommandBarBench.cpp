// What the notes window pays for its command bar: building and binding it
// once per window, and the enabling and indicator work of every refresh (each
// selection change in the drawing), with the widgets bound and shown.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextEdit>

#include "BenchmarkMain.h"
#include "platform/commandbar/CommandBarBinder.h"
#include "window/CommandBarLayout.h"
#include "window/CommandEnabling.h"

namespace {

void BM_FillAndBind(benchmark::State& state) {
    for (auto _ : state) {
        QWidget form;
        form.resize(493, 216);
        platform::CommandBar bar;
        window::FillCommandBar(bar);
        platform::CommandBarBinder binder(bar, form);
        bar.SetClientAreaSizing(platform::ClientAreaSizing::FillClientArea);
        bar.SetClientAreaControl(new QTextEdit(&form));
        bar.RecalcLayout();
        benchmark::DoNotOptimize(binder.ClientArea());
    }
}
BENCHMARK(BM_FillAndBind)->Unit(benchmark::kMillisecond);

void BM_RefreshCycle(benchmark::State& state) {
    QWidget form;
    form.resize(493, 216);
    platform::CommandBar bar;
    window::FillCommandBar(bar);
    platform::CommandBarBinder binder(bar, form);
    form.show();
    QApplication::processEvents();
    bool holdsText = false;
    for (auto _ : state) {
        // The bound-shape refresh: enable, clear and set check marks, indicators.
        window::SetToolbarGroupEnabled(bar, true);
        window::SetMenuGroupEnabled(bar, true);
        for (const char* band : {window::abSubMenuFile, window::abStandardToolbar}) {
            for (const auto& tool : bar.Band(band).Tools()) {
                tool->SetChecked(false);
            }
        }
        for (std::int16_t note = 1; note <= 3; ++note) {
            window::ShowNoteIndicator(bar, note, holdsText);
        }
        bar.Tool(window::abSubMenuFile, "mnuNote1").SetChecked(true);
        bar.Tool(window::abStandardToolbar, "tbNote1").SetChecked(true);
        window::SetTextGroupEnabled(bar, holdsText);
        bar.RecalcLayout();
        holdsText = !holdsText;
    }
}
BENCHMARK(BM_RefreshCycle)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return testcommon::RunBenchmarks<QApplication>(argc, argv);
}
