#pragma once

// The main of a benchmark program that needs a Qt application: offscreen
// unless QT_QPA_PLATFORM names a platform, then Google Benchmark's own run.
//   int main(int argc, char** argv) { return testcommon::RunBenchmarks<QApplication>(argc, argv); }

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>

namespace testcommon {

template <class Application>
int RunBenchmarks(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace testcommon
