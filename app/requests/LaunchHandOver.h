#pragma once

#include "app/requests/LaunchRequest.h"

#include <QStringList>

namespace quillane {

class SingleInstanceClient;

// A launch while Quillane runs: its request handed to the running instance, which serves it.
class LaunchHandOver
{
public:
    // The names and version every Quillane process goes by.
    static void describeApplication();

    // 0 when the instance took the request, 1 (with a warning) when it didn't.
    static int forward(const LaunchRequest &request, const SingleInstanceClient &client);

    // The whole of a later launch: only Qt Core and the bus, so it works from a terminal without a
    // display, over SSH or from a service. The process's exit code.
    static int handOver(int argc, char **argv, const QStringList &arguments);
};

} // namespace quillane
