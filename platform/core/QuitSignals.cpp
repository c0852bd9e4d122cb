#include "platform/core/QuitSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/socket.h>
#include <unistd.h>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcSignals, "com.quillane.Signals", QtInfoMsg)

// The two ends of the pipe; the handler may touch nothing else.
int pipeEnds[2] = {-1, -1};
std::map<int, struct sigaction> previousActions;

extern "C" void writeSignalToPipe(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a quit request: losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QList<int> signalNumbers, QObject *parent)
    : QObject(parent), m_signals(std::move(signalNumbers))
{
    if (pipeEnds[0] >= 0) {
        qCWarning(lcSignals, "Quit signals are already taken in this process");
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        qCWarning(lcSignals, "No pipe for the quit signals: %s", strerror(errno));
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);

    struct sigaction action = {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    // Restarted, so that a read or write of a save in progress is not cut short by the signal.
    action.sa_flags = SA_RESTART;
    m_active = true;
    for (const int number : std::as_const(m_signals)) {
        struct sigaction previous = {};
        // A signal the starter chose to ignore (nohup) stays ignored: it was not meant to end us.
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        if (::sigaction(number, &action, &previous) != 0) {
            qCWarning(lcSignals, "Signal %d keeps its old effect: %s", number, strerror(errno));
            m_active = false;
            continue;
        }
        previousActions[number] = previous;
    }
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return; // another one owns the signals
    for (const auto &[number, previous] : previousActions)
        ::sigaction(number, &previous, nullptr);
    previousActions.clear();
    delete m_notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void QuitSignals::drain()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t got = ::read(pipeEnds[1], bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i) {
            qCInfo(lcSignals, "Received signal %d", int(bytes[i]));
            emit received(int(bytes[i]));
        }
    }
}

} // namespace quillane
