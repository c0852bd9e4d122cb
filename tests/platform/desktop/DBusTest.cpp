/*
 * Exercises the desktop integration over a real session bus, partly with real processes. The first
 * test publishes fake file managers and reads their window folders back; the second starts the
 * application repeatedly and checks that later launches hand their arguments to the running one.
 * The helper tests claim the application's bus name themselves, run the file-manager helper, then
 * read the request it leaves in the shared store and wait for its signal. The tests share one bus
 * name, so each must give it up before the next needs it.
 */
#include "app/requests/NoteRequest.h"
#include "platform/core/AppGroupStore.h"
#include "platform/desktop/DistributedNotificationSessionBus.h"
#include "platform/desktop/FileManagerFolderSource.h"
#include "platform/desktop/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>

#include <gtest/gtest.h>

#include <future>

using namespace quillane;

namespace {

using WindowMap = QMap<QString, QStringList>;

// The part of a file manager that publishes its windows' folders.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
    Q_PROPERTY(WindowMap OpenWindowsWithLocations READ locations)
public:
    WindowMap locations() const { return m_locations; }
    // Exported as the D-Bus property, so a test sets the open windows by assigning here before it
    // asks.
    WindowMap m_locations;
};

// A file manager that owns the name but offers the property in another shape.
class OddFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
    Q_PROPERTY(QStringList OpenWindowsWithLocations READ locations)
public:
    // A plain list of strings has a different D-Bus signature from a map of lists, so the source
    // must answer with nothing rather than misread it.
    QStringList locations() const { return {"file:///m"}; }
};

// Asks off the main thread, as the application's lookup queue does, while this thread serves the
// fake file manager.
std::optional<FileManagerFolderSource::WindowLocations> askFolders(const FileManagerFolderSource &source)
{
    auto answer = std::async(std::launch::async, [&] { return source.openWindowLocations(); });
    // Polls with a zero wait so that this thread keeps handling events. Blocking in get() straight
    // away would leave the property request unanswered, because the fake file manager lives on
    // this thread.
    EXPECT_TRUE(testsupport::waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
}

TEST(FileManagerFolderSourceTest, ReadsTheWindowsThatTheFileManagerPublishes)
{
    // QtDBus can marshal the map only once its type is registered, so this comes before the object
    // is exported.
    qDBusRegisterMetaType<WindowMap>();
    const FileManager1FolderSource source("org.freedesktop.FileManager1", 2000);
    EXPECT_EQ(askFolders(source), std::nullopt);  // nobody owns the name; nothing is started

    // A named connection of its own gives the fake file manager a bus identity apart from the
    // default session connection, and lets it be closed at the end.
    QDBusConnection fm = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-file-manager");
    FakeFileManager manager;
    manager.m_locations = {{"/org/gnome/Nautilus/window/1", {"file:///m/013456", "file:///m/other"}},
                           {"/org/gnome/Nautilus/window/2", {}}};
    // The object goes up before the name is claimed, so whoever sees the name owned also finds the
    // object.
    ASSERT_TRUE(fm.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(fm.registerService("org.freedesktop.FileManager1"));
    EXPECT_EQ(askFolders(source), manager.m_locations);

    // A path holds one object at a time, so the first must go before the odd one can take its
    // place. The service name stays owned throughout.
    fm.unregisterObject("/org/freedesktop/FileManager1");
    OddFileManager odd;
    ASSERT_TRUE(fm.registerObject("/org/freedesktop/FileManager1", &odd, QDBusConnection::ExportAllProperties));
    EXPECT_EQ(askFolders(source), std::nullopt);
    fm.unregisterObject("/org/freedesktop/FileManager1");
    EXPECT_EQ(askFolders(source), std::nullopt);  // the owner has no such object
    fm.unregisterService("org.freedesktop.FileManager1");
    QDBusConnection::disconnectFromBus("fake-file-manager");
}

// --- The running instance and a second launch ------------------------------------------------------

QString appPath(const char *name)
{
    return QStringLiteral(QUILLANE_APP_DIR "/") + QLatin1String(name);
}

// Asks the bus itself who owns the name, which also works for an owner in another process. A
// failed query counts as not owned.
bool nameOwned()
{
    const auto reply = QDBusConnection::sessionBus().interface()->isServiceRegistered(SingleInstanceService::kServiceName);
    return reply.isValid() && reply.value();
}

// Runs the real application as a child process for the lifetime of the object. A launch that stays
// running is watched through logged(), one that should hand over through exitCode(); the
// destructor ends whatever is still running.
class Launch
{
public:
    explicit Launch(const QStringList &args = {})
    {
        // Log lines may go to standard output or standard error; merging them lets logged() search
        // a single stream.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(appPath("quillane"), args);
    }
    ~Launch()
    {
        if (m_process.state() != QProcess::NotRunning) {
            // Asks politely first and kills after 5 seconds. The last wait lets the process be
            // gone before QProcess is destroyed.
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool logged(const QString &line)
    {
        return testsupport::waitUntil([&] {
            // Output piles up and is never cleared, because a line may arrive in pieces. A line
            // seen once therefore matches again at once, so a repeated message proves nothing new.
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
        // Later launches hand over only if the name is already taken, so the first one must own it
        // before they start.
        ASSERT_TRUE(testsupport::waitUntil(nameOwned, 10000)) << first.output().toStdString();

        // A link goes through the link rules: no matters folder is granted, so it is refused.
        EXPECT_EQ(Launch({"quillane://new-note?path=" + folder}).exitCode(), 0);
        EXPECT_TRUE(first.logged("Link classified as rejected"));

        // A plain folder argument is not a link, so it is not subject to the refusal above and
        // leads to a note request.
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
            // Blocking is fine here, unlike with the fake file manager, because the service
            // answering is in another process.
            return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
        };
        struct Case
        {
            QString method;
            QVariantList args;
            QString error;
        };
        // Two layers refuse. A wrong argument type, a missing argument or a method that is not
        // offered gives UnknownMethod, since no method has that signature. Arguments of the right
        // type with unusable content, such as an empty list, relative paths or 70000 characters,
        // give InvalidArgs.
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
    // The first instance was ended by the scope above. Without waiting for its name to go, the
    // next launch could find an owner and hand its link over instead of staying.
    ASSERT_TRUE(testsupport::waitUntil([] { return !nameOwned(); }, 10000));

    // With nobody running, a launch with a link becomes the instance and serves its own link.
    Launch alone({"quillane://new?matter=013456"});
    EXPECT_TRUE(alone.logged("Link classified as rejected"));
    EXPECT_TRUE(alone.running());
    EXPECT_TRUE(nameOwned());
}

// --- The file-manager helper ----------------------------------------------------------------------

class HelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stands in for the running application, so the helper doesn't start one.
        ASSERT_TRUE(instance.claim());
        group = AppGroupStore::openShared();
        ASSERT_TRUE(group);
        // The shared store outlives a single test, so a request left by an earlier one would be
        // taken for the helper's.
        group->remove(NoteRequest::pendingKey());
        // Counts the signals; the callback runs only when this thread handles events, hence the
        // waiting in the tests.
        observer = center.addObserver("com.quillane.newNoteRequest", &context, [this] { ++signalCount; });
        ASSERT_NE(observer, 0u);
    }
    void TearDown() override
    {
        center.removeObserver(observer);
        // Frees the name so that the next test's claim() can succeed.
        instance.release();
    }

    // Runs the helper to its end and returns its exit code, keeping its standard error for failure
    // messages. The event loop does not turn during the wait, so a signal sent by the helper is
    // counted later.
    int runHelper(const QStringList &args, const QString &workingDirectory = {})
    {
        QProcess process;
        process.setWorkingDirectory(workingDirectory.isEmpty() ? dir.path() : workingDirectory);
        process.start(appPath("quillane-filemanager-helper"), args);
        EXPECT_TRUE(process.waitForFinished(10000));
        helperError = process.readAllStandardError();
        return process.exitCode();
    }

    // Gives nothing when no request is stored. A request that is stored but cannot be decoded also
    // gives nothing, but fails the test as well.
    std::optional<NoteRequest> pending() const
    {
        const auto data = group->data(NoteRequest::pendingKey());
        if (!data)
            return std::nullopt;
        auto request = NoteRequest::decode(*data);
        EXPECT_TRUE(request.ok());
        return request.ok() ? std::optional<NoteRequest>(request.value()) : std::nullopt;
    }

    testsupport::TempDir dir;
    SingleInstanceService instance;
    std::unique_ptr<AppGroupStore> group;
    DistributedNotificationSessionBus center;
    QObject context;
    // Zero stands for no observer, which is why SetUp rejects it.
    DistributedNotificationCenter::ObserverToken observer = 0;
    int signalCount = 0;
    QByteArray helperError;
};

TEST_F(HelperTest, LeavesANoteRequestSignalsAndPublishesTheFolder)
{
    const QString shown = dir.mkdir("Matters");
    const QString matter = dir.mkdir("Matters/013456 - SMITH John");
    dir.writeFile("Matters/013456 - SMITH John/letter.pdf", "x");

    struct Case
    {
        QStringList args;
        QString requestFolder;
        QString hint;
    };
    // The request folder comes from the selected item: a folder stands for itself, and letter.pdf
    // stands for the folder holding it. The hint is the --folder value when given, otherwise the
    // selected folder. With --folder alone, it serves as both. Plain paths and file URLs are
    // accepted in either place.
    const Case cases[] = {
        {{"note", "--folder", shown, "--", "013456 - SMITH John"}, matter, shown},  // a selected folder, relative
        {{"note", "--folder", QUrl::fromLocalFile(shown).toString(), "--", matter + "/letter.pdf"}, matter, shown},
        {{"note", "--", QUrl::fromLocalFile(matter).toString(QUrl::FullyEncoded)}, matter, matter},
        {{"note", "--folder", matter}, matter, matter},
    };
    for (const Case &c : cases) {
        // The count runs on through the cases, so each one waits for a rise above its own starting
        // point.
        const int before = signalCount;
        ASSERT_EQ(runHelper(c.args, shown), 0) << helperError.toStdString();
        const auto request = pending();
        ASSERT_TRUE(request) << c.args.join(' ').toStdString();
        EXPECT_EQ(request->folderPath, c.requestFolder);
        EXPECT_FALSE(request->newFileKind);
        EXPECT_TRUE(request->isFresh(QDateTime::currentDateTimeUtc()));
        EXPECT_EQ(group->string("currentFinderDirectory"), c.hint);
        // The timestamp is in seconds, so the current milliseconds are divided by 1000; 60 seconds
        // of slack allow for a slow run.
        EXPECT_NEAR(group->real("currentFinderDirectoryTimestamp"), QDateTime::currentMSecsSinceEpoch() / 1000.0, 60);
        EXPECT_TRUE(testsupport::waitUntil([&] { return signalCount > before; })) << c.args.join(' ').toStdString();
    }
}

TEST_F(HelperTest, NewFilesOnlyOfEnabledKindsAndNothingForBadInput)
{
    const QString folder = dir.mkdir("Matter");
    EXPECT_EQ(runHelper({"new-file", "md", "--folder", folder}), 3);  // the New File menu is off
    EXPECT_FALSE(pending());

    group->setBool("enableNewFileMenu", true);
    // Leaves out rtf, so that a kind the helper knows but the user has not enabled can be tried
    // below.
    group->setData("enabledFileTypes", "[\"txt\",\"md\"]");
    ASSERT_EQ(runHelper({"new-file", "md", "--folder", folder}), 0) << helperError.toStdString();
    ASSERT_TRUE(pending());
    EXPECT_EQ(pending()->newFileKind, NewFileType::markdownFile);
    EXPECT_EQ(runHelper({"new-file", "rtf", "--folder", folder}), 3);

    // Clears the request left by the successful md run; otherwise the final check could not show
    // that the bad input stored nothing.
    group->remove(NoteRequest::pendingKey());
    const int usage = 2;
    const int refused = 3;
    struct Case
    {
        QStringList args;
        int code;
    };
    // Code 2 answers a command line that is malformed: no command, an unknown one, an unknown file
    // kind or an unknown option. Code 3 answers a well-formed one that yields no usable local
    // folder, as with a missing folder, no folder at all, or an smb or trash address.
    const Case cases[] = {
        {{}, usage},
        {{"open"}, usage},
        {{"new-file", "pdf", "--folder", folder}, usage},
        {{"note", "--verbose", folder}, usage},
        {{"note", "--folder", dir.filePath("missing")}, refused},
        {{"note"}, refused},
        {{"note", "--", "smb://server/share"}, refused},
        {{"note", "--folder", "trash:///"}, refused},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runHelper(c.args), c.code) << c.args.join(' ').toStdString();
    EXPECT_FALSE(pending());
}

} // namespace

#include "DBusTest.moc"
