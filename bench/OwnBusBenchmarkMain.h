#pragma once

#include "bench/BenchmarkMain.h"

#include <QtGlobal>

#include <unistd.h>

#include <vector>

// The main of a benchmark that serves or calls D-Bus services: it runs again under a session bus of its
// own, so that nothing it registers meets the user's session.
inline int runBenchmarksOnOwnBus(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QUILLANE_BENCH_OWN_BUS")) {
        qputenv("QUILLANE_BENCH_OWN_BUS", "1");
        std::vector<char *> args{const_cast<char *>("dbus-run-session"), const_cast<char *>("--")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("dbus-run-session", args.data());
    }
    return runBenchmarks(argc, argv);
}
