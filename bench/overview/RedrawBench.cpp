// The drawing window's full redraw (the page painted again at the same zoom,
// then the overlays) of the generated drawing, with and without a badge-sized
// overlay on every shape: the overlays' share of a redraw. The "Scrolled"
// runs pan the page by a pixel before each redraw, so the overlays are
// placed again every time as well.

#include "BenchmarkMain.h"
#include "SyntheticDrawing.h"
#include "host/ui/DrawingMainWindow.h"
#include "host/ui/HostSettings.h"
#include "host/ui/HostUi.h"
#include "host/ui/OverlayLayer.h"
#include "notes/cells/NoteCells.h"
#include "overview/BadgeController.h"
#include "overview/BadgePicture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string BadgePicture() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(0, 128, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The generated drawing of `shapes` shapes open in a 1400 x 900 drawing window.
struct Session {
    QTemporaryDir dir;
    std::shared_ptr<host::HostApplication> app = host::HostApplication::Create();
    std::unique_ptr<hostui::HostUi> ui;
    hostui::DrawingMainWindow* window = nullptr;

    explicit Session(int shapes) {
        const QString path = dir.filePath(QStringLiteral("synthetic.vsdx"));
        hostui::bench::WriteSyntheticDrawing(path.toStdString(), shapes);
        qputenv(hostui::kHostSettingsVariable,
                dir.filePath(QStringLiteral("settings.ini")).toLocal8Bit());
        ui = std::make_unique<hostui::HostUi>(app);
        ui->SetErrorReporter([](const QString&, const QString&) {});
        ui->SetSaveQuestion([](host::HostDocument&) { return host::SaveAnswer::DontSave; });
        window = ui->OpenFile(path);
        if (window != nullptr) {
            window->resize(1400, 900);
            window->show();
        }
    }
};

// Moves the page a pixel to the right (`right`) or back, as a touchpad does.
void Pan(hostui::DrawingView* view, bool right) {
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(right ? 1 : -1, 0), QPoint(0, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
}

// One redraw: the page dropped (same zoom, or panned by a pixel) and drawn again.
void Redraw(hostui::DrawingView* view, bool scroll, int& i) {
    if (scroll) {
        Pan(view, (i++ & 1) == 0);
    } else {
        view->ZoomBy(1.0);  // drops the painted page: the whole page is drawn again
    }
    view->repaint();
}

// Redraws the window's view at every iteration, once its pending changes
// are shown; `scroll` pans a pixel before each redraw.
void TimeRedraws(benchmark::State& state, hostui::DrawingMainWindow& window, bool scroll) {
    window.FlushPendingChanges();
    QApplication::processEvents();
    hostui::DrawingView* view = window.View();
    int i = 0;
    for (auto _ : state) {
        Redraw(view, scroll, i);
    }
    state.counters["overlays"] = static_cast<double>(view->Overlays().Entries().size());
}

// range(0): shapes; range(1): 1 to put an overlay on every shape; range(2): 1
// to pan before each redraw.
void BM_Redraw(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)));
    hostui::DrawingMainWindow* window = session.window;
    if (window == nullptr) {
        state.SkipWithError("the drawing did not open");
        return;
    }
    if (state.range(1) != 0) {
        const hostapi::ShapeOverlay badge{BadgePicture(), hostapi::OverlayCorner::TopRight, "note"};
        auto shapes = window->CoreDocument().Pages()->Item(1)->Shapes();
        for (std::int32_t i = 1; i <= shapes->Count(); ++i) {
            window->CoreWindow().SetShapeOverlay(*shapes->Item(i), badge);
        }
    }
    TimeRedraws(state, *window, state.range(2) != 0);
}
BENCHMARK(BM_Redraw)
    ->ArgNames({"shapes", "overlays", "scrolled"})
    ->Args({5000, 0, 0})
    ->Args({5000, 1, 0})
    ->Args({20000, 0, 0})
    ->Args({20000, 1, 0})
    ->Args({20000, 0, 1})
    ->Args({20000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Three notes on every shape of the window's page.
void WriteThreeNotes(hostui::DrawingMainWindow& window) {
    auto shapes = window.CoreDocument().Pages()->Item(1)->Shapes();
    for (std::int32_t i = 1; i <= shapes->Count(); ++i) {
        auto shape = shapes->Item(i);
        const std::string n = std::to_string(i);
        NoteCells::WriteNote(*shape, 1, "Reviewed by team " + n);
        NoteCells::WriteNote(*shape, 2,
                             "{\\rtf1\\ansi Check the {\\b load} of part " + n + "\\par}");
        NoteCells::WriteNote(*shape, 3, "Supplier " + n + " confirmed the dates");
    }
}

// The same redraw with the add-in's own badges: three notes on every shape,
// the badge controller setting a badge (the three note digits) on each.
void BM_RedrawWithBadges(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)));
    hostui::DrawingMainWindow* window = session.window;
    if (window == nullptr) {
        state.SkipWithError("the drawing did not open");
        return;
    }
    WriteThreeNotes(*window);
    overview::BadgeController badges(window->CoreWindow().shared_from_this(), true);
    TimeRedraws(state, *window, state.range(1) != 0);
}
BENCHMARK(BM_RedrawWithBadges)
    ->ArgNames({"shapes", "scrolled"})
    ->Args({5000, 0})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The redraw without overlays and with the add-in's badges in turn, on two
// windows of the same drawing in one process, the first of each pair taking
// turns: both sides of each pair meet the machine as it is at that moment,
// so their ratio holds while other work comes and goes. Each iteration is a
// pair; the counters are the medians of each side (wall and the window
// thread's CPU, ms) and the medians of the pairs' ratios.
void BM_RedrawPaired(benchmark::State& state) {
    const int shapes = static_cast<int>(state.range(0));
    Session plain(shapes);
    Session badged(shapes);
    if (plain.window == nullptr || badged.window == nullptr) {
        state.SkipWithError("the drawing did not open");
        return;
    }
    WriteThreeNotes(*badged.window);
    overview::BadgeController badges(badged.window->CoreWindow().shared_from_this(), true);
    for (Session* s : {&plain, &badged}) {
        s->window->FlushPendingChanges();
    }
    QApplication::processEvents();
    hostui::DrawingView* views[2] = {plain.window->View(), badged.window->View()};
    const bool scroll = state.range(1) != 0;
    std::vector<double> wall[2];
    std::vector<double> cpu[2];
    std::vector<double> wallRatio;
    std::vector<double> cpuRatio;
    int turns[2] = {0, 0};
    int pair = 0;
    for (auto _ : state) {
        double w[2] = {0, 0};
        double c[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const int side = (pair + k) % 2;
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            Redraw(views[side], scroll, turns[side]);
            c[side] = ThreadCpuMs() - cpuStart;
            w[side] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
        }
        ++pair;
        for (int side = 0; side < 2; ++side) {
            wall[side].push_back(w[side]);
            cpu[side].push_back(c[side]);
        }
        wallRatio.push_back(w[1] / w[0]);
        cpuRatio.push_back(c[1] / c[0]);
    }
    state.counters["none_ms"] = Median(wall[0]);
    state.counters["badges_ms"] = Median(wall[1]);
    state.counters["ratio"] = Median(wallRatio);
    state.counters["none_cpu_ms"] = Median(cpu[0]);
    state.counters["badges_cpu_ms"] = Median(cpu[1]);
    state.counters["cpu_ratio"] = Median(cpuRatio);
}
BENCHMARK(BM_RedrawPaired)
    ->ArgNames({"shapes", "scrolled"})
    ->Args({5000, 0})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The overlay layer alone: range(0) badges on a grid of shapes filling a
// 1400 x 900 view, painted into the view's picture; range(1) 1 to move them
// a pixel each time (placed again); range(2) 1 for the add-in's badge of three
// notes (48 x 16 pixels) instead of the 16-pixel test picture.
void BM_OverlayPaint(benchmark::State& state) {
    hostui::OverlayLayer layer;
    const auto sprite = layer.Picture(state.range(2) != 0 ? overview::BadgePng(7) : BadgePicture());
    const int count = static_cast<int>(state.range(0));
    const int columns = static_cast<int>(std::ceil(std::sqrt(count * 1400.0 / 900.0)));
    const double cell = 1350.0 / columns;
    std::vector<hostui::OverlayEntry> entries;
    for (int i = 0; i < count; ++i) {
        hostui::OverlayEntry entry;
        entry.shapeId = i + 1;
        entry.box =
            QRectF(25 + (i % columns) * cell, 25 + (i / columns) * cell, cell * 0.6, cell * 0.4);
        entry.sprite = sprite;
        entries.push_back(entry);
    }
    layer.Set(std::move(entries));
    QImage image(1400, 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const bool move = state.range(1) != 0;
    int i = 0;
    for (auto _ : state) {
        const QTransform t = QTransform::fromTranslate(move ? (i++ & 1) : 0, 0);
        layer.PaintInto(image, t, QRectF(0, 0, 1400, 900));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_OverlayPaint)
    ->ArgNames({"badges", "moved", "three"})
    ->Args({5500, 0, 0})
    ->Args({22000, 0, 0})
    ->Args({22000, 1, 0})
    ->Args({22000, 0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return testcommon::RunBenchmarks<QApplication>(argc, argv);
}
