#pragma once

// The frame of a benchmark of screens: the software renderer, the first light theme, and the
// medians of the runs handed to the code that prints the targets.
#include "median_reporter.h"

#include "ui/elements/theme.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <benchmark/benchmark.h>

#include <functional>

namespace vx::bench {

// Runs the benchmarks named on the command line: `prepare` first (the data they share), then
// `report` with the median real time of each.
inline int runQuickBenchmarks(int argc, char **argv, const std::function<void()> &prepare,
                              const std::function<void(const MedianReporter &)> &report)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Theme::instance()->start(0);
    prepare();
    MedianReporter reporter(&MedianReporter::realTime);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace vx::bench
