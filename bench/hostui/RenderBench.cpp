// Rendering benchmarks: a large drawing from file to its first painted page,
// and a full redraw of a zoomed-out page of 5,000 shapes into an image.
//
//   hostui_bench                          run the benchmarks
//   hostui_bench --make-drawing FILE N    write the synthetic N-shape drawing

#include "SyntheticDrawing.h"
#include "host/ui/PackageParts.h"
#include "host/ui/PagePainter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const QSize kViewSize(1600, 1000);

QString SyntheticFile(int shapes) {
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/synthetic-%1.vsdx").arg(shapes);
    if (!QFile::exists(path)) {
        hostui::bench::WriteSyntheticDrawing(path.toStdString(), shapes);
    }
    return path;
}

void PaintFitted(const hostui::RenderPage& page, QImage& image, bool antialias = true,
                 int threads = 0) {
    const double ppi =
        std::min(image.width() / page.size.width(), image.height() / page.size.height());
    image.fill(Qt::lightGray);
    hostui::PaintOptions options;
    options.antialias = antialias;
    hostui::PaintPageInto(image, page, hostui::PageToDevice(page.size, ppi, QPointF(0, 0)), options,
                          threads);
}

void BM_OpenToFirstPaint(benchmark::State& state) {
    const QString path = SyntheticFile(static_cast<int>(state.range(0)));
    QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto parts = hostui::PackageParts::OpenFile(path);
        const hostui::RenderPage page = parts->BuildPage(0);
        PaintFitted(page, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_OpenToFirstPaint)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildScene(benchmark::State& state) {
    const QString path = SyntheticFile(static_cast<int>(state.range(0)));
    auto parts = hostui::PackageParts::OpenFile(path);
    for (auto _ : state) {
        const hostui::RenderPage page = parts->BuildPage(0);
        benchmark::DoNotOptimize(page.items.data());
    }
}
BENCHMARK(BM_BuildScene)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RedrawZoomedOut(benchmark::State& state) {
    const QString path = SyntheticFile(static_cast<int>(state.range(0)));
    auto parts = hostui::PackageParts::OpenFile(path);
    const hostui::RenderPage page = parts->BuildPage(0);
    QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        PaintFitted(page, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["shapes"] = page.shapeCount;
}
BENCHMARK(BM_RedrawZoomedOut)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RedrawZoomedOutAliased(benchmark::State& state) {
    const QString path = SyntheticFile(static_cast<int>(state.range(0)));
    auto parts = hostui::PackageParts::OpenFile(path);
    const hostui::RenderPage page = parts->BuildPage(0);
    QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        PaintFitted(page, image, false);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RedrawZoomedOutAliased)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same redraw on one thread, for machines with few cores.
void BM_RedrawZoomedOutOneThread(benchmark::State& state) {
    const QString path = SyntheticFile(static_cast<int>(state.range(0)));
    auto parts = hostui::PackageParts::OpenFile(path);
    const hostui::RenderPage page = parts->BuildPage(0);
    QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        PaintFitted(page, image, true, 1);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RedrawZoomedOutOneThread)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--make-drawing") == 0) {
        hostui::bench::WriteSyntheticDrawing(argv[2], std::atoi(argv[3]));
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
