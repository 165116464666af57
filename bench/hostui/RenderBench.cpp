// Rendering benchmarks: a large drawing from file to its first painted page,
// and a full redraw of a zoomed-out page of 5,000 shapes into an image.
//
//   hostui_bench                          run the benchmarks
//   hostui_bench --make-drawing FILE N    write the synthetic N-shape drawing

#include "SyntheticDrawing.h"
#include "host/render/DrawingParts.h"
#include "host/render/PagePainter.h"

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

// Hands out the drawing for a shape count, writing it on the first request. The static directory
// lasts until the process exits, so benchmarks with the same count, and repeated calls of one
// benchmark, share one file and none of them times its creation.
QString SyntheticFile(int shapes) {
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/synthetic-%1.vsdx").arg(shapes);
    if (!QFile::exists(path)) {
        hostui::bench::WriteSyntheticDrawing(path.toStdString(), shapes);
    }
    return path;
}

// A drawing opened as jotlet-host and `jotlet render` open it, with the
// renderer's view of it.
struct OpenDrawing {
    explicit OpenDrawing(const QString& path)
        : drawing(host::Drawing::Open(path.toStdString())), parts(*drawing) {}
    // front() needs at least one page in the tab order; the synthetic drawing has exactly one.
    render::RenderPage FirstPage() { return parts.BuildPage(*drawing->TabOrder().front()); }
    // Must stay declared before parts: members are initialised in this order and parts is built
    // from *drawing. On destruction parts goes first, while the drawing is still alive.
    std::unique_ptr<host::Drawing> drawing;
    render::DrawingParts parts;
};

void PaintFitted(const render::RenderPage& page, QImage& image, bool antialias = true,
                 int threads = 0) {
    // The smaller ratio makes the whole page fit. For 5,000 shapes the page is 82 by 63, so
    // 1600/82 = 19.5 and 1000/63 = 15.9, and 15.9 is taken.
    const double ppi =
        std::min(image.width() / page.size.width(), image.height() / page.size.height());
    // A new QImage holds uninitialised pixels and later rounds hold the last picture, so every
    // paint starts from a full clear.
    image.fill(Qt::lightGray);
    render::PaintOptions options;
    options.antialias = antialias;
    render::PaintPageInto(image, page, render::PageToDevice(page.size, ppi, QPointF(0, 0)), options,
                          threads);
}

// Opening happens inside the loop, so each round pays for reading the file, building the page,
// painting it and tearing the drawing down again.
void BM_OpenToFirstPaint(benchmark::State& state) {
    const QString path = SyntheticFile(static_cast<int>(state.range(0)));
    QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        OpenDrawing open(path);
        const render::RenderPage page = open.FirstPage();
        PaintFitted(page, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
// Wall-clock time is reported because painting may spread over threads, whose work the main
// thread's CPU time would miss.
BENCHMARK(BM_OpenToFirstPaint)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The drawing is opened once, outside the timing; only building the page is measured, on the same
// parts object each round.
void BM_BuildScene(benchmark::State& state) {
    const QString path = SyntheticFile(static_cast<int>(state.range(0)));
    OpenDrawing open(path);
    for (auto _ : state) {
        const render::RenderPage page = open.FirstPage();
        benchmark::DoNotOptimize(page.items.data());
    }
}
BENCHMARK(BM_BuildScene)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RedrawZoomedOut(benchmark::State& state) {
    const QString path = SyntheticFile(static_cast<int>(state.range(0)));
    OpenDrawing open(path);
    const render::RenderPage page = open.FirstPage();
    QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        PaintFitted(page, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    // Counts what the built page holds, not the number asked for.
    state.counters["shapes"] = page.shapeCount;
}
BENCHMARK(BM_RedrawZoomedOut)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RedrawZoomedOutAliased(benchmark::State& state) {
    const QString path = SyntheticFile(static_cast<int>(state.range(0)));
    OpenDrawing open(path);
    const render::RenderPage page = open.FirstPage();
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
    OpenDrawing open(path);
    const render::RenderPage page = open.FirstPage();
    QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The antialias default is spelled out only to reach the thread count behind it.
        PaintFitted(page, image, true, 1);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RedrawZoomedOutOneThread)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Handled before any Qt application exists, so writing a drawing needs no display platform.
    if (argc == 4 && std::strcmp(argv[1], "--make-drawing") == 0) {
        hostui::bench::WriteSyntheticDrawing(argv[2], std::atoi(argv[3]));
        return 0;
    }
    // Falls back to the offscreen platform so the benchmarks run without a display, but keeps a
    // platform the caller has set. It must precede QGuiApplication, which reads the variable when
    // constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    // Qt takes its own options out of argc and argv first, and the benchmark library then parses
    // what is left.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
