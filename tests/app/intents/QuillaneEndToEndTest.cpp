#include "app/storage/JournalKey.h"
#include "app/storage/PlacementJournal.h"
#include "platform/core/FileSystem.h"
#include "platform/core/PreferenceFileStore.h"
#include "tests/app/intents/CtlRun.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <list>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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

    void TearDown() override { stopApplication(); }

    // The application the bus started for this test, ended by its own process id; the next call
    // starts it anew.
    void stopApplication()
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        const auto pid = bus->servicePid(kService);
        if (pid.isValid() && pid.value() > 0) {
            ::kill(pid_t(pid.value()), SIGTERM);
            testsupport::waitUntil([&] { return !bus->isServiceRegistered(kService).value(); }, 10000);
        }
    }

    QString today() const { return QDate::currentDate().toString(Qt::ISODate); }

    // Ends the running application as a crash would: nothing of it runs afterwards.
    void crash()
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        const auto pid = bus->servicePid(kService);
        ASSERT_TRUE(pid.isValid() && pid.value() > 0);
        ::kill(pid_t(pid.value()), SIGKILL);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !bus->isServiceRegistered(kService).value(); }, 10000));
    }

    // The running application's process, started by the bus on a first call when needed.
    pid_t applicationPid() const
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        if (!bus->isServiceRegistered(kService).value())
            CtlRun::ctl({QStringLiteral("recent")});
        const auto pid = bus->servicePid(kService);
        return pid.isValid() ? pid_t(pid.value()) : 0;
    }

    // A note saved through the running application; its path.
    QString savedNote(const QString &text)
    {
        const CtlRun saved = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                          QStringLiteral("--text"), text, QStringLiteral("--description"),
                                          QStringLiteral("Call with agent"), QStringLiteral("--no-panel")});
        EXPECT_EQ(saved.exitCode, 0) << saved.err.toStdString();
        return correspondence + u'/' + today() + QStringLiteral(" 01 File Note - Call with agent.pdf");
    }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Another process holding a folder's save lock, as a save stuck on a hung network volume does.
class HeldFolder
{
public:
    explicit HeldFolder(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;
    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

// What a save that died leaves in its folder: the note it was replacing, set aside in a staging
// folder, the only copy of it, and the journal the save sealed there with the user's key, which the
// application made with its first save.
void plantUnfinishedSave(const QString &folder, const QString &noteName)
{
    const QString stagingName = QStringLiteral(".quillane-staging-")
                                + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString aside = folder + u'/' + stagingName + QStringLiteral("/bak-1");
    ASSERT_TRUE(QDir().mkpath(aside));
    const std::optional<JournalKey> key = JournalKey::load();
    ASSERT_TRUE(key);
    PlacementJournal journal;
    journal.digest = key->digest(folder, stagingName, journal.signedBytes());
    QFile sealed(folder + u'/' + stagingName + u'/' + PlacementJournal::fileName);
    ASSERT_TRUE(sealed.open(QIODevice::WriteOnly));
    sealed.write(journal.toJson());
    // Closed to everyone but the user, as a save makes it.
    QFile::setPermissions(QFileInfo(aside).path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile note(aside + u'/' + noteName);
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("the only copy");
}

// Whether the process holds the folder open as the saver's lock does: a plain read-only descriptor
// of the folder itself (a listing opens it non-blocking, and only for a moment).
bool holdsFolderOpen(pid_t pid, const QString &folder)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QString wanted = QFileInfo(folder).canonicalFilePath();
    for (const QString &fd : QDir(fds).entryList(QDir::NoDotAndDotDot | QDir::System | QDir::AllEntries)) {
        if (QFile::symLinkTarget(fds + u'/' + fd) != wanted)
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : info.readAll().split('\n')) {
            if (line.startsWith("flags:") && !(line.mid(6).trimmed().toInt(nullptr, 8) & O_NONBLOCK))
                return true;
        }
    }
    return false;
}

// A session bus of its own, started with nothing on it, that reads its activation files from
// `dataHome`; the programs given its environment talk to it.
class PrivateBus
{
public:
    explicit PrivateBus(const QString &dataHome)
    {
        QDir().mkpath(dataHome + QStringLiteral("/dbus-1/services"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        // What the bus starts must find this bus, not the one this test runs on.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_daemon.setProcessEnvironment(environment);
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (m_daemon.waitForStarted(10000) && testsupport::waitUntil([&] { return m_daemon.canReadLine(); }, 10000))
            address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    }
    ~PrivateBus()
    {
        // The application the bus started, ended by its own process id.
        if (!address.isEmpty()) {
            QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("private bus"));
            const auto pid = bus.interface()->servicePid(kService);
            if (pid.isValid() && pid.value() > 0) {
                ::kill(pid_t(pid.value()), SIGTERM);
                testsupport::waitUntil([&] { return !bus.interface()->isServiceRegistered(kService).value(); }, 10000);
            }
            QDBusConnection::disconnectFromBus(QStringLiteral("private bus"));
        }
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool owned() const
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("private bus"));
        return bus.interface()->isServiceRegistered(kService).value();
    }
    CtlRun ctl(const QStringList &arguments) const
    {
        return CtlRun::run(QStringLiteral(QUILLANECTL_PATH), arguments, 60000, environment);
    }

    QString address;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

private:
    QProcess m_daemon;
};

// With no Quillane on the bus and none the bus knows how to start, quillanectl says so in the
// user's words; once Quillane has run, the bus starts it for the next call.
TEST_F(QuillaneEndToEnd, QuillanectlSaysQuillaneIsNotRunningOrHasTheBusStartIt)
{
    testsupport::TempDir dataHome;
    PrivateBus bus(dataHome.path());
    ASSERT_FALSE(bus.address.isEmpty());

    const CtlRun absent = bus.ctl({QStringLiteral("recent")});
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_EQ(absent.err.toStdString(), "Quillane isn't running. Start it first.\n");
    const CtlRun typed = bus.ctl({QStringLiteral("new"), QStringLiteral("--type"), QStringLiteral("Meeting")});
    EXPECT_EQ(typed.exitCode, 1);
    EXPECT_EQ(typed.err.toStdString(), "Quillane isn't running. Start it first.\n");

    QProcess app;
    app.setProcessEnvironment(bus.environment);
    app.start(QStringLiteral(QUILLANE_APP_PATH));
    // It puts its activation file in place as it puts in its desktop entry, at start.
    const QString activationFile = dataHome.filePath(QStringLiteral("dbus-1/services/com.quillane.Quillane.service"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return bus.owned() && QFileInfo::exists(activationFile); }, 30000));
    // And quillanectl on the PATH, linked into the user's own programs' folder.
    const QFileInfo onPath(QDir::homePath() + QStringLiteral("/.local/bin/quillanectl"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFileInfo(onPath.filePath()).isSymLink(); }, 10000));
    EXPECT_EQ(QFileInfo(onPath.filePath()).symLinkTarget(),
              QFileInfo(QStringLiteral(QUILLANECTL_PATH)).absoluteFilePath());
    app.kill();
    ASSERT_TRUE(app.waitForFinished(30000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bus.owned(); }, 10000));
    // The bus notices the activation file the application left in a moment; until then it knows none.
    CtlRun started;
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            started = bus.ctl({QStringLiteral("recent"), QStringLiteral("--json")});
            return started.exitCode == 0;
        },
        30000))
        << started.err.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(started.out.toUtf8()).isArray()) << started.out.toStdString();
    EXPECT_TRUE(bus.owned());
}

// The desktop entry and every file manager's "New File Note" are put in place by a start, behind
// the tray, without any window or request asking for them.
TEST_F(QuillaneEndToEnd, AStartPutsTheDesktopEntryAndTheFileManagerActionsInPlace)
{
    testsupport::TempDir dataHome;
    PrivateBus bus(dataHome.path());
    ASSERT_FALSE(bus.address.isEmpty());
    const QString thunar = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Thunar/uca.xml");
    QFile::remove(thunar);

    QProcess app;
    app.setProcessEnvironment(bus.environment);
    app.start(QStringLiteral(QUILLANE_APP_PATH));
    ASSERT_TRUE(testsupport::waitUntil([&] { return bus.owned(); }, 30000));

    const QString script = dataHome.filePath(QStringLiteral("nautilus/scripts/New File Note"));
    const QStringList placed{dataHome.filePath(QStringLiteral("applications/com.quillane.Quillane.desktop")), script,
                             dataHome.filePath(QStringLiteral("nemo/actions/quillane-note.nemo_action")),
                             dataHome.filePath(QStringLiteral("kio/servicemenus/quillane-note.desktop"))};
    const auto readThunar = [&] {
        QFile file(thunar);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            return std::all_of(placed.cbegin(), placed.cend(), [](const QString &path) { return QFile::exists(path); })
                   && readThunar().contains("<unique-id>quillane-note</unique-id>");
        },
        10000));
    for (const QString &path : placed)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(script).isExecutable());
    app.kill();
    ASSERT_TRUE(app.waitForFinished(30000));
}

// On Plasma a start reads the desktop's shortcut file. A FIFO there would keep a plain open waiting
// for a writer for ever; the application still starts and answers.
TEST_F(QuillaneEndToEnd, StartsOnPlasmaWithAFifoAsItsShortcutFile)
{
    testsupport::TempDir dataHome;
    PrivateBus bus(dataHome.path());
    ASSERT_FALSE(bus.address.isEmpty());
    const QString shortcuts = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/kglobalshortcutsrc");
    QFile::remove(shortcuts);
    ASSERT_EQ(::mkfifo(QFile::encodeName(shortcuts).constData(), 0600), 0);

    QProcessEnvironment environment = bus.environment;
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(QUILLANE_APP_PATH));
    CtlRun answered;
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            answered = bus.ctl({QStringLiteral("recent"), QStringLiteral("--json")});
            return answered.exitCode == 0;
        },
        30000))
        << answered.err.toStdString();
    app.kill();
    ASSERT_TRUE(app.waitForFinished(30000));
    QFile::remove(shortcuts);
}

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

// Notes an earlier version recorded, without the matter folder each was saved for, in the
// "Correspondence" of their matters or in a folder of the matter's own ("Misc"): after the upgrade
// the running application lists, suggests, finds and amends each under its matter folder, with
// reading details from folder names on (the version kept the number and client the folder's name
// gave) and off, never under the subfolder.
TEST_F(QuillaneEndToEnd, NamesAnEarlierVersionsNotesForTheirMatterFoldersWithReadingOnAndOff)
{
    const QString practice = matters + QStringLiteral("/Practice Management");
    ASSERT_TRUE(QDir().mkpath(practice + QStringLiteral("/Correspondence")));
    const QString misc = smith + QStringLiteral("/Misc");
    ASSERT_TRUE(QDir().mkpath(misc));
    const auto earlierNote = [](const QString &file, const QJsonObject &matter) {
        QFile note(file);
        EXPECT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("---\nnote_type: \"File Note\"\n---\n\nRang\n");
        QJsonObject o{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                      {QStringLiteral("fileURL"), QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)},
                      {QStringLiteral("noteTypeName"), QStringLiteral("File Note")},
                      {QStringLiteral("bodyText"), QStringLiteral("Rang")},
                      {QStringLiteral("outputFormat"), QStringLiteral("markdown")},
                      {QStringLiteral("createdAt"), 789000000.0}};
        for (auto it = matter.begin(); it != matter.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    };
    const QString practiceNote = practice + QStringLiteral("/Correspondence/2026-01-08 01 File Note.md");
    const QString smithNote = correspondence + QStringLiteral("/2026-01-08 01 File Note.md");
    const QString miscNote = misc + QStringLiteral("/2026-01-08 01 File Note.md");
    const QJsonObject smithRead{{QStringLiteral("matterNumber"), QStringLiteral("013456")},
                                {QStringLiteral("clientName"), QStringLiteral("SMITH John")}};

    for (const bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "reading on" : "reading off");
        stopApplication(); // started anew, it reads the settings file again
        const auto file = PreferenceFileStore::openApplicationDomain();
        file->setBool(QStringLiteral("enableMatterParsing"), reading);
        file->setData(QStringLiteral("recentNotes"),
                      QJsonDocument(QJsonArray{earlierNote(smithNote, reading ? smithRead : QJsonObject()),
                                               earlierNote(practiceNote, QJsonObject()),
                                               earlierNote(miscNote, reading ? smithRead : QJsonObject())})
                          .toJson(QJsonDocument::Compact));

        const CtlRun recent = CtlRun::ctl({QStringLiteral("recent"), QStringLiteral("--json")});
        ASSERT_EQ(recent.exitCode, 0) << recent.err.toStdString();
        EXPECT_FALSE(recent.out.contains(QStringLiteral("\"Correspondence"))) << recent.out.toStdString();
        EXPECT_FALSE(recent.out.contains(QStringLiteral("\"Misc"))) << recent.out.toStdString();
        const QJsonArray notes = QJsonDocument::fromJson(recent.out.toUtf8()).array();
        ASSERT_EQ(notes.size(), 3) << recent.out.toStdString();
        const QString smithTitle = reading ? QStringLiteral("013456 SMITH John") : QFileInfo(smith).fileName();
        const std::pair<QString, QString> expected[] = {
            {smithTitle, smith}, {QStringLiteral("Practice Management"), practice}, {smithTitle, smith}};
        for (qsizetype i = 0; i < notes.size(); ++i) {
            const QJsonObject note = notes.at(i).toObject();
            EXPECT_EQ(note.value(QStringLiteral("title")).toString().toStdString(),
                      (expected[i].first + QStringLiteral(" \u2014 File Note")).toStdString());
            EXPECT_EQ(
                note.value(QStringLiteral("matter")).toObject().value(QStringLiteral("id")).toString().toStdString(),
                expected[i].second.toStdString());
        }

        // Searched by words, through the bus as a script would.
        const auto matching = [](const QString &words) {
            return CtlRun::run(QStringLiteral("gdbus"),
                               {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), kService,
                                QStringLiteral("--object-path"), QStringLiteral("/com/quillane/Intents"),
                                QStringLiteral("--method"), QStringLiteral("com.quillane.Intents1.MatchingFileNotes"),
                                words});
        };
        const CtlRun found = matching(QStringLiteral("practice"));
        EXPECT_TRUE(found.out.contains(practiceNote)) << found.out.toStdString() << found.err.toStdString();
        const CtlRun subfolder = matching(QStringLiteral("correspondence"));
        EXPECT_EQ(subfolder.exitCode, 0) << subfolder.err.toStdString();
        EXPECT_FALSE(subfolder.out.contains(QStringLiteral(".md"))) << subfolder.out.toStdString();

        // The matters the notes suggest: the subfolders are none.
        const CtlRun suggested = CtlRun::run(QStringLiteral("gdbus"),
                                             {QStringLiteral("call"), QStringLiteral("--session"),
                                              QStringLiteral("--dest"), kService, QStringLiteral("--object-path"),
                                              QStringLiteral("/com/quillane/Intents"), QStringLiteral("--method"),
                                              QStringLiteral("com.quillane.Intents1.SuggestedMatters")});
        EXPECT_TRUE(suggested.out.contains(smith) && suggested.out.contains(practice))
            << suggested.out.toStdString() << suggested.err.toStdString();
        EXPECT_FALSE(suggested.out.contains(misc)) << suggested.out.toStdString();
        EXPECT_FALSE(suggested.out.contains(QStringLiteral("/Correspondence"))) << suggested.out.toStdString();
        for (const QString &subfolder : {QStringLiteral("correspondence"), QStringLiteral("misc")}) {
            const CtlRun matterSearch = CtlRun::ctl({QStringLiteral("search"), subfolder});
            EXPECT_EQ(matterSearch.exitCode, 1) << matterSearch.out.toStdString();
        }
    }

    // Amended through the application: filed for the matter, where it lies.
    const CtlRun appended = CtlRun::ctl({QStringLiteral("notes"), QStringLiteral("append"), practiceNote,
                                         QStringLiteral("--content"), QStringLiteral("Rang back"),
                                         QStringLiteral("--json")});
    ASSERT_EQ(appended.exitCode, 0) << appended.err.toStdString();
    EXPECT_FALSE(appended.out.contains(QStringLiteral("\"Correspondence"))) << appended.out.toStdString();
    const QString amended =
        QDir(practice + QStringLiteral("/Correspondence")).entryInfoList({QStringLiteral("*.md")}).value(0).filePath();
    const QByteArray markdown = contents(amended);
    EXPECT_TRUE(appended.out.contains(amended)) << appended.out.toStdString();
    EXPECT_TRUE(markdown.contains("\nfolder: \"Practice Management\"\n")) << markdown.toStdString();
    EXPECT_FALSE(markdown.contains("Correspondence")) << markdown.toStdString();
}

// A folder may be named with a line break, a tab or an escape character, and so may a note's
// description: the plain list still gives one record a line, two fields apart at its one tab, each
// written with C escapes that `printf '%b'` undoes; the JSON keeps the texts as they are.
TEST_F(QuillaneEndToEnd, ThePlainListGivesEachRecordOneLineWhateverItsNamesHold)
{
    const QString jones = matters + QStringLiteral("/020001 - JONES\nAnn\t- Lease");
    ASSERT_TRUE(QDir().mkpath(jones));
    const auto record = [](const QString &file, const QString &description, const QString &number,
                           const QString &client) {
        QFile note(file);
        EXPECT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("---\nnote_type: \"File Note\"\n---\n\nRang\n");
        return QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                           {QStringLiteral("fileURL"), QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)},
                           {QStringLiteral("matterNumber"), number},
                           {QStringLiteral("clientName"), client},
                           {QStringLiteral("noteTypeName"), QStringLiteral("File Note")},
                           {QStringLiteral("noteDescription"), description},
                           {QStringLiteral("bodyText"), QStringLiteral("Rang")},
                           {QStringLiteral("outputFormat"), QStringLiteral("markdown")},
                           {QStringLiteral("createdAt"), 789000000.0}};
    };
    const QString jonesNote = jones + QStringLiteral("/2026-01-08 01 File Note.md");
    const QString smithNote = correspondence + QStringLiteral("/2026-01-08 02 File Note.md");
    PreferenceFileStore::openApplicationDomain()->setData(
        QStringLiteral("recentNotes"),
        QJsonDocument(QJsonArray{record(jonesNote, QStringLiteral("Call\r\nwith \x1b[31magent\u0085"),
                                        QStringLiteral("020001"), QStringLiteral("JONES\nAnn")),
                                 record(smithNote, QStringLiteral("Fees\\Costs"), QStringLiteral("013456"),
                                        QStringLiteral("SMITH John"))})
            .toJson(QJsonDocument::Compact));

    const CtlRun recent = CtlRun::ctl({QStringLiteral("recent")});
    ASSERT_EQ(recent.exitCode, 0) << recent.err.toStdString();
    const QStringList lines = recent.out.split(u'\n');
    ASSERT_EQ(lines.size(), 3) << recent.out.toStdString(); // two records, each ended by a line break
    EXPECT_EQ(lines.at(0).toStdString(),
              ("020001 JONES\\nAnn \u2014 File Note \u2014 Call\\r\\nwith \\x1b[31magent\\u0085\t" + matters
               + "/020001 - JONES\\nAnn\\t- Lease/2026-01-08 01 File Note.md")
                  .toStdString());
    EXPECT_EQ(lines.at(1).toStdString(),
              ("013456 SMITH John \u2014 File Note \u2014 Fees\\\\Costs\t" + smithNote).toStdString());
    const CtlRun unescaped = CtlRun::run(QStringLiteral("bash"),
                                         {QStringLiteral("-c"), QStringLiteral("printf '%b' \"$1\""),
                                          QStringLiteral("-"), lines.at(0).section(u'\t', 1)});
    EXPECT_EQ(unescaped.out.toStdString(), jonesNote.toStdString());

    const CtlRun json = CtlRun::ctl({QStringLiteral("recent"), QStringLiteral("--json")});
    const QJsonArray notes = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(notes.size(), 2) << json.out.toStdString();
    EXPECT_EQ(notes.at(0).toObject().value(QStringLiteral("file")).toString(), jonesNote);

    const CtlRun search = CtlRun::ctl({QStringLiteral("search"), QStringLiteral("020001")});
    EXPECT_EQ(search.exitCode, 0) << search.err.toStdString();
    EXPECT_EQ(search.out.count(u'\n'), 1) << search.out.toStdString();
    EXPECT_TRUE(search.out.endsWith("\t" + matters + "/020001 - JONES\\nAnn\\t- Lease\n")) << search.out.toStdString();
}

// Folders named, and arguments given, with what acts on a terminal: a title set, the screen cleared,
// backspaces, a C1 control, a line shown reversed or broken by bidirectional controls and separators.
// Whatever quillanectl writes of them, in the application's answers and errors, in its lists and
// JSON and in its own messages, shows each as an escape and leaves the terminal nothing to act on.
TEST_F(QuillaneEndToEnd, WritesNoNameRawToTheTerminal)
{
    const auto actsOnTheTerminal = [](QChar c) {
        const char16_t u = c.unicode();
        return c.category() == QChar::Other_Control || u == 0x061C || u == 0x200E || u == 0x200F
               || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x2028 || u == 0x2029;
    };
    // Line breaks end lines and tabs part a list's fields; anything else that acts is a fault.
    const auto raw = [&](const CtlRun &run) {
        QString found;
        for (const QChar c : run.out + run.err)
            if (c != u'\n' && c != u'\t' && actsOnTheTerminal(c))
                found += QStringLiteral("U+%1 ").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        return found;
    };
    const struct
    {
        QString name;
        QString shown;
    } names[] = {
        {QStringLiteral("\x1b]0;Owned\x07"), QStringLiteral("\\x1b]0;Owned\\x07")},
        {QStringLiteral("\x1b[2J\x1b[HCleared"), QStringLiteral("\\x1b[2J\\x1b[HCleared")},
        {QStringLiteral("SMITH\b\b\b\b\bJONES"), QStringLiteral("SMITH\\x08\\x08\\x08\\x08\\x08JONES")},
        {QStringLiteral("\u009b2JRed"), QStringLiteral("\\u009b2JRed")},
        {QStringLiteral("\u202Eetatse"), QStringLiteral("\\u202eetatse")},
        {QStringLiteral("A\u2067B\u2069C\u200FD\u061CE\u200EF\u202AG\u2066H"),
         QStringLiteral("A\\u2067B\\u2069C\\u200fD\\u061cE\\u200eF\\u202aG\\u2066H")},
        {QStringLiteral("One\u2028Two\u2029Three\u0085Four"), QStringLiteral("One\\u2028Two\\u2029Three\\u0085Four")},
    };
    // Whether a string in the JSON holds the text.
    const std::function<bool(const QJsonValue &, const QString &)> holds = [&](const QJsonValue &value,
                                                                               const QString &text) {
        if (value.isString())
            return value.toString().contains(text);
        QList<QJsonValue> inside;
        for (const QJsonValue &v : value.toArray())
            inside.append(v);
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            inside.append(it.value());
        return std::ranges::any_of(inside, [&](const QJsonValue &v) { return holds(v, text); });
    };
    PreferenceFileStore::openApplicationDomain()->setString(QStringLiteral("outputFormat"), QStringLiteral("markdown"));
    int number = 40000;
    for (const auto &n : names) {
        SCOPED_TRACE(n.shown.toStdString());
        const QString matter = matters + QStringLiteral("/0%1 - JONES %2 - Lease").arg(++number).arg(n.name);
        ASSERT_TRUE(QDir().mkpath(matter + QStringLiteral("/Correspondence")));

        const CtlRun saved = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), matter,
                                          QStringLiteral("--text"), QStringLiteral("Rang"),
                                          QStringLiteral("--description"), n.name, QStringLiteral("--no-panel")});
        ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
        EXPECT_EQ(raw(saved).toStdString(), "") << saved.out.toStdString();
        EXPECT_TRUE(saved.out.contains(n.shown)) << saved.out.toStdString();
        const QString correspondence = matter + QStringLiteral("/Correspondence");
        const QStringList files = QDir(correspondence).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        const QString note = correspondence + u'/' + files.first();

        const struct
        {
            QStringList arguments;
            bool showsTheName;
        } runs[] = {
            {{QStringLiteral("append"), note, QStringLiteral("--text"), QStringLiteral("More")}, false},
            {{QStringLiteral("recent")}, true},
            {{QStringLiteral("search"), QString::number(number)}, true},
            {{QStringLiteral("new"), QStringLiteral("--matter"), matter, QStringLiteral("--text"), QStringLiteral("x"),
              QStringLiteral("--duration"), n.name, QStringLiteral("--no-panel")},
             true},
            {{QStringLiteral("new"), QStringLiteral("--type"), n.name}, true},
            {{QStringLiteral("new"), n.name}, true},
            {{n.name}, true},
        };
        for (const auto &r : runs) {
            SCOPED_TRACE(r.arguments.first().toStdString());
            const CtlRun run = CtlRun::ctl(r.arguments);
            EXPECT_EQ(raw(run).toStdString(), "") << run.out.toStdString() << run.err.toStdString();
            if (r.showsTheName) {
                EXPECT_TRUE((run.out + run.err).contains(n.shown)) << run.out.toStdString() << run.err.toStdString();
            }
        }

        // JSON keeps every name whole, written with escapes a JSON reader reads back.
        for (const QStringList &arguments :
             {QStringList{QStringLiteral("recent"), QStringLiteral("--json")},
              QStringList{QStringLiteral("search"), QString::number(number), QStringLiteral("--json")},
              QStringList{QStringLiteral("notes"), QStringLiteral("create"), QStringLiteral("--name"), n.name,
                          QStringLiteral("--folder"), matter, QStringLiteral("--json")}}) {
            SCOPED_TRACE(arguments.join(u' ').toStdString());
            const CtlRun run = CtlRun::ctl(arguments);
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(raw(run).toStdString(), "") << run.out.toStdString();
            const QJsonDocument json = QJsonDocument::fromJson(run.out.toUtf8());
            EXPECT_TRUE(holds(json.isArray() ? QJsonValue(json.array()) : QJsonValue(json.object()), n.name))
                << run.out.toStdString();
        }
    }
}

// A billing unit the settings window does not offer, put in the settings file by hand: the running
// application bills a note saved through the intents by it.
TEST_F(QuillaneEndToEnd, ANoteSavedThroughTheIntentsBillsByTheUnitInTheSettingsFile)
{
    const auto file = PreferenceFileStore::openApplicationDomain();
    file->setInteger(QStringLiteral("billingUnitMinutes"), 10);
    file->setString(QStringLiteral("outputFormat"), QStringLiteral("markdown"));
    const CtlRun saved = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                      QStringLiteral("--text"), QStringLiteral("Rang Jane"),
                                      QStringLiteral("--description"), QStringLiteral("Call with agent"),
                                      QStringLiteral("--duration"), QStringLiteral("7"), QStringLiteral("--no-panel")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    const QByteArray note = contents(correspondence + u'/' + today()
                                     + QStringLiteral(" 01 File Note - Call with agent.md"));
    EXPECT_TRUE(note.contains("\nduration_minutes: 10\n")) << note.toStdString();
}

// A start after a crash, with the folders of the recent notes holding what dead saves set aside and
// all but one of them held by another process: the intents answer at once, the free folder gets
// its note back without waiting for the held ones, and a held folder gets its own back with the
// next save into it.
TEST_F(QuillaneEndToEnd, AfterACrashAnswersAtOnceAndRescuesWithoutWaitingForHeldFolders)
{
    const QStringList names{QStringLiteral("020001 - JONES Ann - Lease"), QStringLiteral("020002 - BROWN Bob - Sale"),
                            QStringLiteral("020003 - GREEN Cy - Will"), QStringLiteral("020004 - WHITE Di - Lease")};
    QStringList folders; // where each matter's note went, oldest first
    for (const QString &name : names) {
        const QString matter = matters + u'/' + name;
        ASSERT_TRUE(QDir().mkpath(matter));
        const CtlRun saved = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), matter,
                                          QStringLiteral("--text"), QStringLiteral("Rang"),
                                          QStringLiteral("--no-panel")});
        ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
        const CtlRun recent = CtlRun::ctl({QStringLiteral("recent"), QStringLiteral("--json")});
        const QJsonArray notes = QJsonDocument::fromJson(recent.out.toUtf8()).array();
        ASSERT_FALSE(notes.isEmpty()) << recent.out.toStdString();
        folders.append(QFileInfo(notes.first().toObject().value(QStringLiteral("file")).toString()).path());
    }
    crash();

    const QString setAside = QStringLiteral("2026-01-02 01 File Note - Before the crash.pdf");
    for (const QString &folder : folders)
        plantUnfinishedSave(folder, setAside);
    // The newest notes' folders come first in the rescue; those three are held, the oldest is free.
    std::list<HeldFolder> held;
    for (int i = 1; i < folders.size(); ++i)
        ASSERT_TRUE(held.emplace_back(folders.at(i)).held());

    QElapsedTimer sinceStart;
    sinceStart.start();
    const CtlRun recent = CtlRun::ctl({QStringLiteral("recent"), QStringLiteral("--json")});
    ASSERT_EQ(recent.exitCode, 0) << recent.err.toStdString();
    EXPECT_LT(sinceStart.elapsed(), 15000) << "the intents did not answer while the rescue ran";

    const QString freeNote = folders.first() + u'/' + setAside;
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(freeNote); }, 8000))
        << "the free folder waited for the held ones";
    for (int i = 1; i < folders.size(); ++i)
        EXPECT_FALSE(QFileInfo::exists(folders.at(i) + u'/' + setAside)) << "a held folder was entered";

    held.clear();
    const CtlRun saved = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), matters + u'/' + names.last(),
                                      QStringLiteral("--text"), QStringLiteral("Rang again"),
                                      QStringLiteral("--no-panel")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    QFile back(folders.last() + u'/' + setAside);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "the only copy");
}

// Another save takes the folder first: the append waits for it, and then finds the note changed
// under it. It must fail as an outside edit rather than put back the text it read before.
TEST_F(QuillaneEndToEnd, AnAppendThatWaitedForTheFolderRefusesANoteChangedMeanwhile)
{
    const QString pdf = savedNote(QStringLiteral("Rang Jane"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const pid_t app = applicationPid();
    ASSERT_GT(app, 0);

    auto held = FileSystem::real().lockDirectory(correspondence, std::chrono::milliseconds(1000));
    ASSERT_TRUE(held && held.value());
    QProcess append;
    append.start(QStringLiteral(QUILLANECTL_PATH),
                 {QStringLiteral("append"), pdf, QStringLiteral("--text"), QStringLiteral("Rang back")});
    ASSERT_TRUE(append.waitForStarted(10000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return holdsFolderOpen(app, correspondence); }, 20000));

    // What another save does while it holds the folder: a new version of the note in its place.
    const QString other = correspondence + QStringLiteral("/.other-save.pdf");
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.7\n% saved by another program\n");
    }
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(pdf).constData()), 0);
    const QByteArray changed = contents(pdf);
    held.value().reset();

    ASSERT_TRUE(testsupport::waitUntil([&] { return append.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(append.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(append.readAllStandardError()).contains(QStringLiteral("changed outside Quillane")));
    EXPECT_EQ(contents(pdf), changed);
}

// The application is killed while an append moves the note's files in, in several rounds: the next
// append must still go through (the note is ours, not changed elsewhere) and keep every text the
// note's files held after the kill.
TEST_F(QuillaneEndToEnd, AnAppendKilledWhileMovingTheFilesInLeavesTheNoteOpenToTheNext)
{
    PreferenceFileStore::openApplicationDomain()->setString(QStringLiteral("outputFormat"), QStringLiteral("both"));
    const QString pdf = savedNote(QStringLiteral("Rang Jane"));
    const QString md = QString(pdf).replace(QStringLiteral(".pdf"), QStringLiteral(".md"));
    ASSERT_TRUE(QFileInfo::exists(md));
    const QByteArray pdfName = QFile::encodeName(QFileInfo(pdf).fileName());
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();

    constexpr int rounds = 6;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const pid_t app = applicationPid();
        ASSERT_GT(app, 0);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(correspondence).constData(), IN_MOVED_TO), 0);

        QProcess append;
        append.start(QStringLiteral(QUILLANECTL_PATH),
                     {QStringLiteral("append"), pdf, QStringLiteral("--text"), QStringLiteral("killed %1").arg(round)});
        ASSERT_TRUE(append.waitForStarted(10000));
        // Killed the moment the new PDF stands under the note's name.
        bool killed = false;
        QElapsedTimer waited;
        waited.start();
        while (!killed && waited.elapsed() < 30000) {
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && QByteArray(event->name) == pdfName) {
                    ::kill(app, SIGKILL);
                    killed = true;
                }
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        ::close(watch);
        ASSERT_TRUE(killed);
        ASSERT_TRUE(testsupport::waitUntil([&] { return append.state() == QProcess::NotRunning; }, 30000));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !bus->isServiceRegistered(kService).value(); }, 10000));
        const bool killedTextStands = contents(md).contains(QStringLiteral("killed %1").arg(round).toUtf8());

        const QString after = QStringLiteral("after kill %1").arg(round);
        const CtlRun next = CtlRun::ctl({QStringLiteral("append"), pdf, QStringLiteral("--text"), after});
        ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
        const QByteArray markdown = contents(md);
        EXPECT_TRUE(markdown.contains(after.toUtf8()));
        if (killedTextStands) {
            EXPECT_TRUE(markdown.contains(QStringLiteral("killed %1").arg(round).toUtf8())) << markdown.toStdString();
        }
    }
}

// An upgrade or a copy interrupted halfway leaves the PDF writer's part cut short next to the
// application. The loader would map it past the end of its file and the application would die of
// it where the part is loaded: the part is refused instead, the application stays up, and a save
// says the writer couldn't be loaded.
TEST_F(QuillaneEndToEnd, APdfPartCutShortIsRefusedAndTheApplicationStaysUp)
{
    const QString built = QFileInfo(QStringLiteral(QUILLANE_APP_PATH)).absolutePath();
    const QString installed = QDir::homePath() + QStringLiteral("/cut-part");
    QDir(installed).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(installed));
    ASSERT_TRUE(QFile::copy(built + QStringLiteral("/quillane-app"), installed + QStringLiteral("/quillane-app")));
    const QByteArray part = contents(built + QStringLiteral("/libquillane-pdf.so"));
    ASSERT_FALSE(part.isEmpty());
    QFile cut(installed + QStringLiteral("/libquillane-pdf.so"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(part.left(part.size() / 2));
    cut.close();

    QProcess app;
    app.start(installed + QStringLiteral("/quillane-app"));
    ASSERT_TRUE(app.waitForStarted(10000));
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return bus->isServiceRegistered(kService).value() || app.state() == QProcess::NotRunning; }, 30000));
    ASSERT_EQ(app.state(), QProcess::Running);

    const CtlRun saved = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                      QStringLiteral("--text"), QStringLiteral("Rang Jane"),
                                      QStringLiteral("--no-panel")});
    EXPECT_EQ(saved.exitCode, 1);
    EXPECT_TRUE(saved.err.contains(
        QStringLiteral("the PDF writer couldn't be loaded (libquillane-pdf.so is damaged or incomplete)")))
        << saved.err.toStdString();
    const QByteArray log = app.readAllStandardError();
    EXPECT_EQ(app.state(), QProcess::Running)
        << "exit status " << app.exitStatus() << ", code " << app.exitCode() << "\n"
        << log.toStdString();
    EXPECT_TRUE(log.contains("libquillane-pdf.so: cut short")) << log.toStdString();

    app.terminate();
    EXPECT_TRUE(app.waitForFinished(10000));
    QDir(installed).removeRecursively();
}

} // namespace
