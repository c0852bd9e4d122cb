#pragma once

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

namespace testsupport {

// A share whose server stops answering, for tests on the real road: a FUSE mount of `server()`
// at `mountPoint()` (support/unanswering-mount.py) that answers until `stopAnswering()`, after
// which every look-up below it waits for ever. On its way out the server is killed first, which
// fails the look-ups still waiting, and the mount is taken down. `skipReason()` says why it could
// not be mounted (no /dev/fuse, no python3-fusepy, no right to mount), empty once it is. `options`
// go to the script as they are ("--writable", "--link-errno 30"). Given `serverFolder`, it mounts
// that folder instead, which another share may mount too: two computers that mount one share.
class UnansweringShare
{
public:
    explicit UnansweringShare(const QStringList &options = {}, const QString &serverFolder = {})
        : m_serverPath(serverFolder.isEmpty() ? m_dir.filePath(QStringLiteral("server")) : serverFolder)
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("server"));
        QDir(m_dir.path()).mkpath(QStringLiteral("share"));
        if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
            m_skipReason = QStringLiteral("there is no /dev/fuse to mount a share on");
            return;
        }
        m_server.setProcessChannelMode(QProcess::ForwardedChannels);
        m_server.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{sourcePath(QStringLiteral("support/unanswering-mount.py"))} + options
                           + QStringList{server(), mountPoint(), m_dir.filePath(QStringLiteral("stopped"))});
        if (!waitUntil([this] { return mounted() || m_server.state() == QProcess::NotRunning; }, 10000) || !mounted())
            m_skipReason = QStringLiteral("the share could not be mounted (is python3-fusepy installed?)");
    }
    ~UnansweringShare()
    {
        if (m_server.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_server.processId()), SIGKILL);
            m_server.waitForFinished(5000);
        }
        if (mounted()
            && QProcess::execute(QStringLiteral("fusermount"),
                                 {QStringLiteral("-u"), QStringLiteral("-z"), mountPoint()})
                   != 0)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint()});
    }
    UnansweringShare(const UnansweringShare &) = delete;
    UnansweringShare &operator=(const UnansweringShare &) = delete;

    QString skipReason() const { return m_skipReason; }
    // What the share holds: make folders here, then reach them through the mount point.
    QString server() const { return m_serverPath; }
    QString mountPoint() const { return m_dir.filePath(QStringLiteral("share")); }
    // The server goes away at once, from any thread: every look-up waiting on the share fails.
    void breakOff() const
    {
        if (const qint64 pid = m_server.processId())
            ::kill(pid_t(pid), SIGKILL);
    }
    void stopAnswering() { QFile(m_dir.filePath(QStringLiteral("stopped"))).open(QIODevice::WriteOnly); }
    // Holds only the calls named ("readdir rename"), as the server would whose listings stopped.
    void holdOnly(const QString &calls)
    {
        QFile stopped(m_dir.filePath(QStringLiteral("stopped")));
        if (stopped.open(QIODevice::WriteOnly | QIODevice::Truncate))
            stopped.write(calls.toUtf8());
    }
    // The server comes back: everything that waited is answered at once.
    void answerAgain() { QFile::remove(m_dir.filePath(QStringLiteral("stopped"))); }
    // How many milliseconds `call` holds this thread. Should it wait for the share after all, the
    // share gives way after `patience`, so the fault shows as a long hold instead of a test that
    // never ends.
    qint64 msHeldBy(const std::function<void()> &call, std::chrono::milliseconds patience = std::chrono::seconds(3))
    {
        std::atomic<bool> returned = false;
        std::thread watchdog([&] {
            const auto givingWay = std::chrono::steady_clock::now() + patience;
            while (!returned && std::chrono::steady_clock::now() < givingWay)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!returned)
                breakOff();
        });
        QElapsedTimer held;
        held.start();
        call();
        returned = true;
        watchdog.join();
        return held.elapsed();
    }

private:
    bool mounted() const
    {
        QFile mounts(QStringLiteral("/proc/mounts"));
        return mounts.open(QIODevice::ReadOnly)
               && mounts.readAll().contains((QLatin1Char(' ') + mountPoint() + QLatin1String(" fuse")).toUtf8());
    }

    TempDir m_dir;
    QString m_serverPath;
    QProcess m_server;
    QString m_skipReason;
};

} // namespace testsupport
