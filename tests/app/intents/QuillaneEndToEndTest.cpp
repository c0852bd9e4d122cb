#include "platform/core/PreferenceFileStore.h"
#include "tests/app/intents/CtlRun.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <signal.h>

using namespace quillane;

namespace {

const QString kService = QStringLiteral("com.quillane.Quillane");

// The real application, started by the bus on quillanectl's first call, in this test's own home
// and bus, with one matter in its matters folder.
class QuillaneEndToEnd : public ::testing::Test
{
protected:
    QString matters = QDir::homePath() + QStringLiteral("/Matters");
    QString smith = matters + QStringLiteral("/013456 - SMITH John - Estate of");
    QString correspondence = smith + QStringLiteral("/Correspondence");

    void SetUp() override
    {
        // The home outlives a run: start from no matters, settings or index.
        QDir(matters).removeRecursively();
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/quillane")).removeRecursively();
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/quillane")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(correspondence));
        PreferenceFileStore::openApplicationDomain()->setString(QStringLiteral("grantedMattersFolderPath"), matters);

        const QString services = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/dbus-1/services");
        ASSERT_TRUE(QDir().mkpath(services));
        QFile service(services + QStringLiteral("/com.quillane.Quillane.service"));
        ASSERT_TRUE(service.open(QIODevice::WriteOnly));
        service.write("[D-BUS Service]\nName=com.quillane.Quillane\nExec=" QUILLANE_APP_PATH "\n");
    }

    void TearDown() override
    {
        // The application the bus started for this test; ended by its own process id.
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        const auto pid = bus->servicePid(kService);
        if (pid.isValid() && pid.value() > 0) {
            ::kill(pid_t(pid.value()), SIGTERM);
            testsupport::waitUntil([&] { return !bus->isServiceRegistered(kService).value(); }, 10000);
        }
    }

    QString today() const { return QDate::currentDate().toString(Qt::ISODate); }
};

TEST_F(QuillaneEndToEnd, SavesAppendsAndListsThroughTheRunningApplication)
{
    const CtlRun saved = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                      QStringLiteral("--text"), QStringLiteral("Rang Jane"),
                                      QStringLiteral("--description"), QStringLiteral("Call with agent"),
                                      QStringLiteral("--no-panel")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    const QString name = today() + QStringLiteral(" 01 File Note - Call with agent.pdf");
    EXPECT_EQ(saved.out.toStdString(), (QStringLiteral("Saved ") + name
                                        + QStringLiteral(" to SMITH John \u2013 Estate of \u203A Correspondence.\n"))
                                           .toStdString());
    const QString pdf = correspondence + u'/' + name;
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const CtlRun check = CtlRun::run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();

    const CtlRun appended = CtlRun::ctl(
        {QStringLiteral("append"), pdf, QStringLiteral("--text"), QStringLiteral("Rang back")});
    ASSERT_EQ(appended.exitCode, 0) << appended.err.toStdString();
    EXPECT_EQ(appended.out.toStdString(), ("Added to " + name + ". It's marked as amended.\n").toStdString());
    EXPECT_EQ(CtlRun::run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).exitCode, 0);

    const CtlRun recent = CtlRun::ctl({QStringLiteral("recent"), QStringLiteral("--json")});
    ASSERT_EQ(recent.exitCode, 0) << recent.err.toStdString();
    const QJsonArray notes = QJsonDocument::fromJson(recent.out.toUtf8()).array();
    ASSERT_EQ(notes.size(), 1) << recent.out.toStdString();
    const QJsonObject note = notes.first().toObject();
    EXPECT_EQ(note.value(QStringLiteral("file")).toString(), pdf);
    EXPECT_EQ(note.value(QStringLiteral("title")).toString().toStdString(),
              "013456 SMITH John \u2014 File Note \u2014 Call with agent");
    EXPECT_EQ(note.value(QStringLiteral("matter")).toObject().value(QStringLiteral("id")).toString(), smith);

    const CtlRun search = CtlRun::ctl({QStringLiteral("search"), QStringLiteral("smith"), QStringLiteral("estate")});
    EXPECT_EQ(search.exitCode, 0);
    EXPECT_EQ(search.out.toStdString(), ("013456 \u2013 SMITH John \u2013 Estate of\t" + smith + "\n").toStdString());

    const CtlRun outside = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), QDir::homePath(),
                                        QStringLiteral("--text"), QStringLiteral("x"), QStringLiteral("--no-panel")});
    EXPECT_EQ(outside.exitCode, 1);
    EXPECT_EQ(outside.err.toStdString(),
              "That matter's folder can't be found. It may have been moved, renamed or disconnected.\n");
}

} // namespace
