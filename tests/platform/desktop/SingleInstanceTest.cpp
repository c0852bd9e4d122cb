#include "platform/desktop/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

QString appPath(const char *name)
{
    return QStringLiteral(QUILLANE_APP_DIR "/") + QLatin1String(name);
}

bool nameOwned()
{
    const auto reply = QDBusConnection::sessionBus().interface()->isServiceRegistered(SingleInstanceService::kServiceName);
    return reply.isValid() && reply.value();
}

class Launch
{
public:
    explicit Launch(const QStringList &args = {})
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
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
    bool running() const { return m_process.state() == QProcess::Running; }
    QByteArray output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
};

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
            {"NewNoteForItems", {QStringList{"relative", QString("/nul\u0001")}}, "org.freedesktop.DBus.Error.InvalidArgs"},
            {"HandleURL", {QString(70000, 'x')}, "org.freedesktop.DBus.Error.InvalidArgs"},
            {"Quit", {}, "org.freedesktop.DBus.Error.UnknownMethod"},
        };
        for (const Case &c : cases) {
            const QDBusMessage reply = call(c.method, c.args);
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.method.toStdString();
            EXPECT_EQ(reply.errorName(), c.error) << c.method.toStdString();
        }
        EXPECT_EQ(call("NewNoteForItems", {QStringList{}}).errorMessage(), "No folder selected");
        EXPECT_TRUE(first.running());
    }
    ASSERT_TRUE(testsupport::waitUntil([] { return !nameOwned(); }, 10000));

    // With nobody running, a launch with a link becomes the instance and serves its own link.
    Launch alone({"quillane://new?matter=013456"});
    EXPECT_TRUE(alone.logged("Link classified as rejected"));
    EXPECT_TRUE(alone.running());
    EXPECT_TRUE(nameOwned());
}

} // namespace
