// The real drawing window reacting to a burst of changes: one note saved
// into every one of 5,000 selected shapes, each shape in its own undo step,
// the way the notes pane saves it, with the window open over the drawing.
// The time covers the writes, the window's reactions and the refresh after
// the burst; the headless core alone is measured in bench/addin.

#include "BenchmarkMain.h"
#include "SyntheticDrawing.h"
#include "host/ui/DrawingMainWindow.h"
#include "host/ui/HostSettings.h"
#include "host/ui/HostUi.h"

#include "hostapi/HostApi.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

void SaveNoteIntoSelection(hostapi::IApplication& app, hostapi::ISelection& selection,
                           const std::string& formula) {
    for (const std::shared_ptr<hostapi::IShape>& shape : selection) {
        if (!shape->SectionExists(hostapi::visSectionUser, 0)) {
            shape->AddSection(hostapi::visSectionUser);
        }
        if (!shape->CellExists("User.JotNote1", 0)) {
            shape->AddNamedRow(hostapi::visSectionUser, "JotNote1", hostapi::visTagDefault);
        }
        const std::int32_t scope = app.BeginUndoScope("Save Note 1");
        shape->Cells("User.JotNote1")->SetFormula(formula);
        app.EndUndoScope(scope, true);
    }
}

void BM_SaveNoteIntoSelectedShapes(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("synthetic.vsdx"));
    hostui::bench::WriteSyntheticDrawing(path.toStdString(), static_cast<int>(state.range(0)));
    qputenv(hostui::kHostSettingsVariable,
            dir.filePath(QStringLiteral("settings.ini")).toLocal8Bit());
    auto app = host::HostApplication::Create();
    auto ui = std::make_unique<hostui::HostUi>(app);
    ui->SetErrorReporter([](const QString&, const QString&) {});
    ui->SetSaveQuestion([](host::HostDocument&) { return host::SaveAnswer::DontSave; });
    hostui::DrawingMainWindow* window = ui->OpenFile(path);
    if (window == nullptr) {
        state.SkipWithError("the drawing did not open");
        return;
    }
    window->SelectAll();
    QApplication::processEvents();
    std::shared_ptr<hostapi::IApplication> api = app;
    int round = 0;
    for (auto _ : state) {
        auto selection = api->ActiveWindow()->Selection();
        SaveNoteIntoSelection(*api, *selection, "\"note " + std::to_string(++round) + "\"");
        QApplication::processEvents();
    }
    state.counters["shapes"] = static_cast<double>(state.range(0));
    ui.reset();
}
BENCHMARK(BM_SaveNoteIntoSelectedShapes)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    return testcommon::RunBenchmarks<QApplication>(argc, argv);
}
