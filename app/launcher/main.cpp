// The `quillane` program. A launch while Quillane runs hands its link or folder over from here with
// libc and libdbus alone: no Qt library is loaded, so a link reaches the panel at once. Any other
// launch becomes the application (quillane-app, installed next to this program) in the same
// process, which takes the instance lock itself, so two launches at once still end in one instance.

#include "app/requests/LaunchCommandLine.h"
#include "app/requests/LaunchHandOver.h"
#include "app/requests/LaunchRequest.h"
#include "platform/desktop/InstanceLockFile.h"
#include "platform/desktop/SingleInstanceClient.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace quillane;

namespace {

// The application next to this program, found through the kernel's record of it: never through
// the current folder, the PATH or the environment.
std::string applicationPath()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    const std::string path(self, std::size_t(length));
    return path.substr(0, path.rfind('/') + 1) + "quillane-app";
}

// The launch's own working folder, against which its relative paths are taken.
std::string workingDirectory()
{
    char *folder = ::getcwd(nullptr, 0);
    std::string path = folder ? folder : "";
    std::free(folder);
    return path;
}

// The application's log says this in its own words; here it is said the same way.
void warnAboutLock(const InstanceLockFile &lock)
{
    const char *debug = std::getenv("QUILLANE_DEBUG_LOGGING");
    char *end = nullptr;
    const bool showPath = debug && std::strtol(debug, &end, 0) == 1 && *end == '\0';
    std::fprintf(stderr, "com.quillane.InstanceLock: %s\n", lock.failure(showPath ? lock.path() : "<private>").c_str());
}

} // namespace

int main(int argc, char **argv)
{
    const LaunchCommandLine line = LaunchCommandLine::parse(argc, argv);
    if (const std::optional<int> answered = line.answerWithoutRunning())
        return *answered;

    {
        // Only a look: the lock is let go again for the application to take.
        InstanceLockFile lock(InstanceLockFile::defaultPath());
        const InstanceLockFile::State state = lock.tryAcquire();
        if (state == InstanceLockFile::State::heldElsewhere) {
            const LaunchRequest request = LaunchRequest::fromArguments(line.arguments, workingDirectory());
            const SingleInstanceClient client;
            const std::optional<int> handed = LaunchHandOver::handOver(
                request, client, LaunchHandOver::kStartingInstanceWait,
                [&lock] { return lock.tryAcquire() == InstanceLockFile::State::acquired; });
            if (handed)
                return *handed;
            // The instance was quitting and has ended: this launch starts the next one.
        }
        if (state == InstanceLockFile::State::unavailable)
            warnAboutLock(lock);
    }

    const std::string application = applicationPath();
    std::fflush(nullptr);
    ::execv(application.c_str(), argv);
    std::fprintf(stderr, "quillane: could not start %s: %s\n", application.c_str(), std::strerror(errno));
    return 1;
}
