#include "platform/desktop/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace quillane;
using namespace Qt::StringLiterals;

namespace {

QString appPath(const char *name)
{
    return QStringLiteral(QUILLANE_APP_DIR "/") + QLatin1String(name);
}

bool nameOwned()
{
    const auto reply = QDBusConnection::sessionBus().interface()->isServiceRegistered(
        SingleInstanceService::kServiceName);
    return reply.isValid() && reply.value();
}

class Launch
{
public:
    using Environment = std::function<void(QProcessEnvironment &)>;

    explicit Launch(const QStringList &args = {}, const Environment &environment = {})
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        if (environment) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            environment(env);
            m_process.setProcessEnvironment(env);
        }
        m_process.start(appPath("quillane"), args);
    }
    ~Launch()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool logged(const QString &line)
    {
        return testsupport::waitUntil([&] {
            m_output += m_process.readAll();
            return m_output.contains(line.toUtf8());
        });
    }
    // Waits for a launch that should hand over and leave.
    int exitCode()
    {
        EXPECT_TRUE(m_process.waitForFinished(10000));
        return m_process.exitCode();
    }
    qsizetype count(const QString &line)
    {
        m_output += m_process.readAll();
        return m_output.count(line.toUtf8());
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    QByteArray output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
};

// An item is read as the launch reads its own arguments: a file URI of this computer, with or
// without "localhost", names the same path.
TEST(SingleInstanceTest, AnItemNamesThePathItsFileURINames)
{
    struct Case
    {
        QString item;
        std::optional<QString> path;
    };
    const Case cases[] = {
        {"/m/013456 - SMITH", QString("/m/013456 - SMITH")},
        {"file:///m/013456%20-%20SMITH/%C3%A9", QString("/m/013456 - SMITH/\u00e9")},
        {"file://localhost/m/a%23b", QString("/m/a#b")},
        {"FILE://LocalHost/m", QString("/m")},
        {"file://server/m", std::nullopt},
        {"file:///m/a b", std::nullopt},
        // Cut at the NUL, or made valid UTF-8, the path would name another folder.
        {"file:///m/013456%00-x", std::nullopt},
        {"file:///m/013456%FF", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SingleInstanceService::localPathOfItem(c.item), c.path) << c.item.toStdString();
}

TEST(SingleInstanceTest, ASecondLaunchHandsOverToTheRunningOneAndLeaves)
{
    testsupport::TempDir dir;
    const QString folder = dir.mkdir("013456 - SMITH John");
    {
        Launch first;
        ASSERT_TRUE(testsupport::waitUntil(nameOwned, 10000)) << first.output().toStdString();

        // A link goes through the link rules: no matters folder is granted, so it is refused.
        EXPECT_EQ(Launch({"quillane://new-note?path=" + folder}).exitCode(), 0);
        EXPECT_TRUE(first.logged("Link classified as rejected"));

        EXPECT_EQ(Launch({folder}).exitCode(), 0);
        EXPECT_TRUE(first.logged("Note asked for folder"));

        EXPECT_EQ(Launch().exitCode(), 0);
        EXPECT_TRUE(first.logged("Reopened"));

        // Wrong argument types and bad requests get errors; the instance lives on.
        const auto call = [](const QString &method, const QVariantList &args) {
            QDBusMessage message = QDBusMessage::createMethodCall(SingleInstanceService::kServiceName,
                                                                  SingleInstanceService::kObjectPath,
                                                                  SingleInstanceService::kInterface, method);
            message.setArguments(args);
            return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
        };
        struct Case
        {
            QString method;
            QVariantList args;
            QString error;
        };
        const Case cases[] = {
            {"HandleURL", {42}, "org.freedesktop.DBus.Error.UnknownMethod"},
            {"HandleURL", {}, "org.freedesktop.DBus.Error.UnknownMethod"},
            {"NewNoteForItems", {QString("/m")}, "org.freedesktop.DBus.Error.UnknownMethod"},
            {"NewNoteForItems", {QStringList{}}, "org.freedesktop.DBus.Error.InvalidArgs"},
            {"NewNoteForItems",
             {QStringList{"relative", QString("/nul\u0001")}},
             "org.freedesktop.DBus.Error.InvalidArgs"},
            {"HandleURL", {QString(70000, 'x')}, "org.freedesktop.DBus.Error.InvalidArgs"},
            {"Quit", {}, "org.freedesktop.DBus.Error.UnknownMethod"},
        };
        for (const Case &c : cases) {
            const QDBusMessage reply = call(c.method, c.args);
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.method.toStdString();
            EXPECT_EQ(reply.errorName(), c.error) << c.method.toStdString();
        }
        EXPECT_EQ(call("NewNoteForItems", {QStringList{}}).errorMessage(), "No folder selected");

        // Most callers send file URIs: percent-encoded, with or without "localhost"; the same checks
        // follow. A URI of another host, or one with a NUL in its path, is refused.
        const QString odd = dir.mkdir("013456 - SMITH John/Sub folder #1 %20 é");
        const QString encoded = QUrl::fromLocalFile(odd).toString(QUrl::FullyEncoded);
        ASSERT_TRUE(encoded.contains("%25") && encoded.contains("%23")) << encoded.toStdString();
        for (const QString &uri : {encoded, QString(encoded).replace("file://", "file://localhost")}) {
            const qsizetype before = first.count("Note asked for folder");
            const QDBusMessage reply = call("NewNoteForItems", {QStringList{uri}});
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << uri.toStdString() << reply.errorMessage().toStdString();
            EXPECT_TRUE(testsupport::waitUntil([&] { return first.count("Note asked for folder") > before; }));
        }
        for (const QString &uri : {QString("file://server" + QUrl::fromLocalFile(odd).path(QUrl::FullyEncoded)),
                                   QString("file:///tmp/%00")}) {
            const QDBusMessage reply = call("NewNoteForItems", {QStringList{uri}});
            EXPECT_EQ(reply.errorMessage(), "No folder selected") << uri.toStdString();
        }
        EXPECT_TRUE(first.running());
    }
    ASSERT_TRUE(testsupport::waitUntil([] { return !nameOwned(); }, 10000));

    // With nobody running, a launch with a link becomes the instance and serves its own link.
    Launch alone({"quillane://new?matter=013456"});
    EXPECT_TRUE(alone.logged("Link classified as rejected"));
    EXPECT_TRUE(alone.running());
    EXPECT_TRUE(nameOwned());
}

// A launch run to its end, its two outputs apart.
struct Finished
{
    int code = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

Finished runToEnd(const QStringList &args, const Launch::Environment &environment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (environment)
        environment(env);
    process.setProcessEnvironment(env);
    process.start(appPath("quillane"), args);
    EXPECT_TRUE(process.waitForFinished(20000));
    return {process.exitCode(), process.exitStatus(), process.readAllStandardOutput(), process.readAllStandardError()};
}

void withoutDisplay(QProcessEnvironment &env)
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
}

void withoutBus(QProcessEnvironment &env)
{
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillane-no-bus");
}

// From a terminal without a display, over SSH or from a service: the running instance has the
// display, and a later launch only hands over.
TEST(SingleInstanceTest, ALaterLaunchWithoutADisplayStillHandsOver)
{
    testsupport::TempDir dir;
    const QString folder = dir.mkdir("013456 - SMITH John");
    Launch first;
    ASSERT_TRUE(testsupport::waitUntil(nameOwned, 10000)) << first.output().toStdString();

    const Finished link = runToEnd({"quillane://new?matter=013456"}, withoutDisplay);
    EXPECT_EQ(link.status, QProcess::NormalExit) << link.err.toStdString();
    EXPECT_EQ(link.code, 0) << link.err.toStdString();
    EXPECT_TRUE(first.logged("Link classified as rejected"));
    const Finished items = runToEnd({folder}, withoutDisplay);
    EXPECT_EQ(items.code, 0) << items.err.toStdString();
    EXPECT_TRUE(first.logged("Note asked for folder"));
}

TEST(SingleInstanceTest, OptionsArePrintedNeverForwardedAndNeverStartAnInstance)
{
    struct Case
    {
        QStringList args;
        int code;
        QByteArray out; // what stdout starts with
        QByteArray err; // what stderr holds
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: quillane", ""},
        {{"-h", "/tmp"}, 0, "Usage: quillane", ""},
        {{"/tmp", "--version"}, 0, "quillane " QUILLANE_VERSION "\n", ""},
        {{"--verbose"}, 2, "", "unknown option --verbose"},
        {{"-x", "/tmp"}, 2, "", "Usage: quillane"},
    };
    const auto check = [&](const char *when) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(when) + ": " + c.args.join(' ').toStdString());
            const Finished run = runToEnd(c.args, withoutDisplay);
            EXPECT_EQ(run.code, c.code) << run.err.toStdString();
            EXPECT_TRUE(run.out.startsWith(c.out)) << run.out.toStdString();
            EXPECT_EQ(run.out.isEmpty(), c.out.isEmpty());
            EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
        }
    };
    check("nothing running");
    EXPECT_FALSE(nameOwned());

    Launch first;
    ASSERT_TRUE(testsupport::waitUntil(nameOwned, 10000)) << first.output().toStdString();
    check("an instance running");
    // A request that is forwarded is logged; none of the above was.
    EXPECT_EQ(runToEnd({}).code, 0);
    ASSERT_TRUE(first.logged("Reopened"));
    EXPECT_EQ(first.count("Another launch"), 1) << first.output().toStdString();
}

// A launch names a folder that exists, or none: a name that is not there is not taken for the
// folder above it, and a name that can't be handed on as text (not UTF-8, or cut at a NUL on the
// bus) is not handed on as another name, which may be a folder that exists.
TEST(SingleInstanceTest, ALaunchNeverStartsANoteForAnotherFolderThanItNames)
{
    testsupport::TempDir dir;
    const QString matter = dir.mkdir("013456 - SMITH John");
    const QByteArray matters = QFile::encodeName(dir.path());
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(matters + "/013456")));
    // A folder whose name is not UTF-8, as an old archive or another system leaves them.
    ASSERT_EQ(::mkdir((matters + "/013456 - \xE9").constData(), 0700), 0);
    const QString notThere = "No note: the folder asked for is not there";

    // The launcher run in the matters folder with its arguments as raw bytes, as a shell passes them
    // (QProcess would take them as text).
    const auto launch = [&](const QByteArrayList &args) {
        QByteArray script = "exec \"$0\"";
        for (const QByteArray &arg : args) {
            script += " $'";
            for (const char byte : arg)
                script += "\\x" + QByteArray::number(static_cast<unsigned char>(byte), 16).rightJustified(2, '0');
            script += "'";
        }
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start("/bin/bash", {"-c", QString::fromLatin1(script), appPath("quillane")});
        EXPECT_TRUE(process.waitForFinished(20000));
        return Finished{process.exitCode(), process.exitStatus(), process.readAllStandardOutput(),
                        process.readAllStandardError()};
    };

    {
        Launch first;
        ASSERT_TRUE(testsupport::waitUntil(nameOwned, 10000)) << first.output().toStdString();

        // "-" is a name in the working folder, which is not there: no note for the working folder.
        EXPECT_EQ(launch({"-", "--", matter.toUtf8()}).code, 0);
        EXPECT_TRUE(first.logged(notThere)) << first.output().toStdString();

        const std::pair<QByteArrayList, QByteArray> refused[] = {
            {{matters + "/013456 - \xE9"}, "Quillane couldn't find that folder"},
            {{"file://" + QUrl::fromLocalFile(QFile::decodeName(matters)).path(QUrl::FullyEncoded).toUtf8()
              + "/013456%20-%20%E9"},
             "Quillane couldn't find that folder"},
            {{"file://" + matters + "/013456%00-x", matter.toUtf8()}, "holds a line break or control character"},
        };
        for (const auto &[args, said] : refused) {
            SCOPED_TRACE(args.join(' ').toStdString());
            const qsizetype handed = first.count("Another launch forwarded");
            const Finished run = launch(args);
            EXPECT_EQ(run.code, 1);
            EXPECT_TRUE(run.err.contains(said)) << run.err.toStdString();
            EXPECT_EQ(first.count("Another launch forwarded"), handed) << first.output().toStdString();
        }
        EXPECT_TRUE(first.running());
    }
    ASSERT_TRUE(testsupport::waitUntil([] { return !nameOwned(); }, 10000));

    // The launch that becomes the instance says so in the application.
    Launch alone({"file://" + dir.path() + "/013456%FF-x"});
    EXPECT_TRUE(alone.logged(notThere)) << alone.output().toStdString();
    EXPECT_TRUE(alone.running());
}

// A folder that is there but whose name holds a line break, a tab or Unicode's NEL (U+0085): a
// later launch is refused in the launcher with the reason, and the running instance is handed no
// folder but shows the same reason; a launch that becomes the instance gives it too.
TEST(SingleInstanceTest, AFolderWhoseNameHoldsAControlCharacterIsRefusedForThat)
{
    testsupport::TempDir dir;
    const QStringList folders{dir.mkdir("013456 - SMITH\nJohn"), dir.mkdir("013456 - SMITH\tJohn"),
                              dir.mkdir(u"013456 - SMITH\u0085John"_s)};
    const QString refusedInInstance = "No note: the folder's name holds a control character";
    {
        Launch first;
        ASSERT_TRUE(testsupport::waitUntil(nameOwned, 10000)) << first.output().toStdString();
        for (const QString &folder : folders) {
            SCOPED_TRACE(folder.toStdString());
            ASSERT_TRUE(QFileInfo(folder).isDir());
            const qsizetype shown = first.count(refusedInInstance);
            const Finished run = runToEnd({folder});
            EXPECT_EQ(run.code, 1);
            EXPECT_EQ(run.err.toStdString(), "quillane: Quillane can't start a note for a folder whose name holds a "
                                             "line break or control character.\n");
            EXPECT_TRUE(testsupport::waitUntil([&] { return first.count(refusedInInstance) == shown + 1; }))
                << first.output().toStdString();
            EXPECT_EQ(first.count("Another launch forwarded"), 0) << first.output().toStdString();
        }
        EXPECT_TRUE(first.running());
    }
    ASSERT_TRUE(testsupport::waitUntil([] { return !nameOwned(); }, 10000));

    for (const QString &folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        Launch alone({folder});
        EXPECT_TRUE(alone.logged(refusedInInstance)) << alone.output().toStdString();
        EXPECT_EQ(alone.count("No folder selected"), 0);
        EXPECT_EQ(alone.count("the folder asked for is not there"), 0);
        EXPECT_TRUE(alone.running());
    }
}

// Without a session bus nothing can be forwarded, but there is still one instance: the lock in the
// runtime folder says a later launch is not it, and that launch says so and leaves.
TEST(SingleInstanceTest, WithoutABusOneInstanceRunsAndLaterLaunchesSaySo)
{
    {
        Launch first({}, withoutBus);
        ASSERT_TRUE(first.logged("Running without the session bus")) << first.output().toStdString();
        const Finished second = runToEnd({"/tmp"}, [](QProcessEnvironment &env) {
            withoutBus(env);
            withoutDisplay(env);
        });
        EXPECT_EQ(second.status, QProcess::NormalExit);
        EXPECT_EQ(second.code, 1);
        EXPECT_TRUE(second.err.contains("Quillane is already running. Without a session bus"))
            << second.err.toStdString();
        EXPECT_TRUE(first.running());

        // One with a bus can't reach it either, and doesn't become a second instance.
        const Finished withBus = runToEnd({}, withoutDisplay);
        EXPECT_EQ(withBus.code, 1);
        EXPECT_TRUE(withBus.err.contains("does not answer")) << withBus.err.toStdString();
        EXPECT_FALSE(nameOwned());
    }
    // Once it has gone, the next launch is the instance.
    Launch next({}, withoutBus);
    EXPECT_TRUE(next.logged("Running without the session bus")) << next.output().toStdString();
    EXPECT_TRUE(next.running());
}

} // namespace
