// The `quillane` program. A launch while Quillane runs hands its link or folder over from here,
// with Qt Core and the bus alone: a link reaches the panel without loading any GUI library. Any
// other launch becomes the application (quillane-app, installed next to this program) in the same
// process, which takes the instance lock itself, so two launches at once still end in one instance.

#include "app/requests/LaunchCommandLine.h"
#include "app/requests/LaunchHandOver.h"
#include "platform/desktop/InstanceLock.h"

#include <QByteArray>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace quillane;

namespace {

// The application next to this program, found through the kernel's record of it: never through
// the current folder, the PATH or the environment.
QByteArray applicationPath()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    QByteArray path(self, length);
    return path.left(path.lastIndexOf('/') + 1) + "quillane-app";
}

} // namespace

int main(int argc, char **argv)
{
    const LaunchCommandLine line = LaunchCommandLine::parse(argc, argv);
    if (const std::optional<int> answered = line.answerWithoutRunning())
        return *answered;

    {
        // Only a look: the lock is let go again for the application to take.
        InstanceLock lock;
        if (lock.tryAcquire() == InstanceLock::State::heldElsewhere)
            return LaunchHandOver::handOver(argc, argv, line.arguments);
    }

    const QByteArray application = applicationPath();
    std::fflush(nullptr);
    ::execv(application.constData(), argv);
    std::fprintf(stderr, "quillane: could not start %s: %s\n", application.constData(), std::strerror(errno));
    return 1;
}
