#pragma once

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// The main of a benchmark that needs Qt's event loop and application object, nothing more.
inline int runBenchmarks(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
