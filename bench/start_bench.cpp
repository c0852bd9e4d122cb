// The start as the user meets it, with the real programs on a private bus and display:
//   start → tray: `quillane` started with no instance running, until the instance answers its first
//     bus call (served on the main thread, so after the tray icon is made and the event loop runs);
//   link → panel: a second `quillane quillane://new-note?...` while the instance runs, until the
//     note panel is the active window (the second launch's own time is the "handOverMs" counter):
//     sent once the instance has run for a second, as a link the user clicks meets it, and sent the
//     moment it first answers, before it has finished starting;
//   one note: a fresh `quillanectl new --no-panel` that saves one note through the running instance;
//   idle memory: what the instance has written of its own (Private_Dirty of its smaps_rollup) ten
//     seconds after it was started, once its warm-up is over and nothing has asked it anything.
// Run on a display with a window manager and a bus of its own, e.g. from the source root:
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1440x900x24" tests/support/with-openbox.sh
//     build-rel/bench/start_bench --benchmark_repetitions=12 (one command line)
// QUILLANE_BENCH_PROGRAM names another `quillane` to measure (an older build, for comparison).

#include "bench/BenchmarkMain.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

QString program()
{
    const QString other = qEnvironmentVariable("QUILLANE_BENCH_PROGRAM");
    return other.isEmpty() ? QStringLiteral(QUILLANE_PATH) : other;
}

// A home of the bench's own: onboarding done, one matters folder with one matter.
struct Home
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString matter;

    Home()
    {
        const QString root = dir.path();
        for (const char *sub : {"/.config/quillane", "/.local/share", "/.cache", "/runtime"})
            QDir().mkpath(root + QLatin1String(sub));
        QFile::setPermissions(root + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        matter = root + QStringLiteral("/Matters/013456 - SMITH John - Estate of");
        QDir().mkpath(matter + QStringLiteral("/Correspondence"));
        QFile settings(root + QStringLiteral("/.config/quillane/com.quillane.Quillane.json"));
        settings.open(QIODevice::WriteOnly);
        settings.write(QStringLiteral("{\"grantedMattersFolderPath\": {\"string\": \"%1\"},"
                                      " \"hasCompletedOnboarding\": {\"bool\": true}}")
                           .arg(root + QStringLiteral("/Matters"))
                           .toUtf8());
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
};

Home &home()
{
    static Home h;
    return h;
}

// Polls (bounded) until the running instance serves a bus call on its main thread.
bool waitUntilServing(const QProcess &app, int timeoutMs = 20000)
{
    QElapsedTimer waited;
    waited.start();
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("com.quillane.Quillane"), QStringLiteral("/com/quillane/Intents"),
        QStringLiteral("com.quillane.Intents1"), QStringLiteral("NoteTypes"));
    while (waited.elapsed() < timeoutMs) {
        if (QDBusConnection::sessionBus().call(call, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage)
            return true;
        if (app.state() == QProcess::NotRunning)
            return false;
        QThread::usleep(200);
    }
    return false;
}

bool waitUntilGone(int timeoutMs = 10000)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("com.quillane.Quillane")))
            return true;
        QThread::usleep(500);
    }
    return false;
}

std::unique_ptr<QProcess> startApp(const QStringList &arguments = {})
{
    auto app = std::make_unique<QProcess>();
    app->setProcessEnvironment(home().env);
    app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app->setStandardOutputFile(QProcess::nullDevice());
    app->start(program(), arguments);
    return app;
}

void stopApp(QProcess &app)
{
    app.terminate();
    app.waitForFinished(10000);
    waitUntilGone();
}

// The name of the window the window manager made active, or nothing.
class ActiveWindow
{
public:
    ActiveWindow() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_active = atom("_NET_ACTIVE_WINDOW");
        m_name = atom("_NET_WM_NAME");
        m_utf8 = atom("UTF8_STRING");
    }
    ~ActiveWindow() { xcb_disconnect(m_connection); }

    QString name()
    {
        const QByteArray id = property(m_root, m_active, XCB_ATOM_WINDOW);
        if (id.size() < 4)
            return {};
        return QString::fromUtf8(property(*reinterpret_cast<const xcb_window_t *>(id.constData()), m_name, m_utf8));
    }

    bool waitFor(const std::function<bool(const QString &)> &wanted, int timeoutMs = 10000)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            if (wanted(name()))
                return true;
            QThread::usleep(200);
        }
        return false;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
        free(reply);
        return a;
    }
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 1024), nullptr);
        QByteArray value;
        if (reply)
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        free(reply);
        return value;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_active = 0, m_name = 0, m_utf8 = 0;
};

bool isPanel(const QString &name)
{
    return name.startsWith(QStringLiteral("New File Note"));
}

void BM_StartToTray(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<QProcess> app = startApp();
        if (!waitUntilServing(*app)) {
            state.SkipWithError("the instance never served");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        stopApp(*app);
    }
}
BENCHMARK(BM_StartToTray)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void linkToFocusedPanel(benchmark::State &state, unsigned long settleMs)
{
    const std::unique_ptr<QProcess> app = startApp();
    ActiveWindow active;
    if (!waitUntilServing(*app)) {
        state.SkipWithError("the instance never served");
        return;
    }
    QThread::msleep(settleMs);
    const QString link = QStringLiteral("quillane://new-note?path=")
                         + QString::fromUtf8(QUrl::toPercentEncoding(home().matter, "/"));
    double handOver = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess second;
        second.setProcessEnvironment(home().env);
        second.start(program(), {link});
        second.waitForFinished(20000);
        handOver += double(timer.nsecsElapsed()) / 1e6;
        if (second.exitCode() != 0 || !active.waitFor(isPanel)) {
            state.SkipWithError("the panel did not come up");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        active.waitFor([](const QString &name) { return !isPanel(name); });
        state.ResumeTiming();
    }
    state.counters["handOverMs"] = benchmark::Counter(handOver, benchmark::Counter::kAvgIterations);
    stopApp(*app);
}

void BM_LinkToFocusedPanel(benchmark::State &state)
{
    linkToFocusedPanel(state, 1000);
}
BENCHMARK(BM_LinkToFocusedPanel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LinkToFocusedPanelRightAfterStart(benchmark::State &state)
{
    linkToFocusedPanel(state, 0);
}
BENCHMARK(BM_LinkToFocusedPanelRightAfterStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Kilobytes of the process's memory that it has written and no other process shares.
double privateDirtyKiB(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        if (line.startsWith("Private_Dirty:"))
            return line.mid(14).trimmed().split(' ').first().toDouble();
    }
    return -1;
}

void BM_IdlePrivateDirty(benchmark::State &state)
{
    double kib = 0;
    // The pages of a program just built are still dirty in the page cache, and a mapping of them
    // counts them as its own Private_Dirty until they are written out.
    ::sync();
    for (auto _ : state) {
        QElapsedTimer sinceStart;
        sinceStart.start();
        const std::unique_ptr<QProcess> app = startApp();
        if (!waitUntilServing(*app)) {
            state.SkipWithError("the instance never served");
            break;
        }
        QThread::msleep(std::max<qint64>(0, 10000 - sinceStart.elapsed()));
        kib = privateDirtyKiB(app->processId());
        state.SetIterationTime(double(sinceStart.nsecsElapsed()) / 1e9);
        stopApp(*app);
        if (kib < 0) {
            state.SkipWithError("no smaps_rollup");
            break;
        }
    }
    state.counters["privateDirtyMB"] = benchmark::Counter(kib / 1024);
}
BENCHMARK(BM_IdlePrivateDirty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OneNoteProcess(benchmark::State &state)
{
    const std::unique_ptr<QProcess> app = startApp();
    if (!waitUntilServing(*app)) {
        state.SkipWithError("the instance never served");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess ctl;
        ctl.setProcessEnvironment(home().env);
        ctl.setStandardOutputFile(QProcess::nullDevice());
        ctl.start(QStringLiteral(QUILLANECTL_PATH),
                  {QStringLiteral("new"), QStringLiteral("--no-panel"), QStringLiteral("--matter"), home().matter,
                   QStringLiteral("--text"), QStringLiteral("Rang Jane about the settlement date.")});
        ctl.waitForFinished(20000);
        if (ctl.exitCode() != 0) {
            state.SkipWithError("quillanectl failed");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    stopApp(*app);
}
BENCHMARK(BM_OneNoteProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
