/*
 * Runs the built quillane-filemanager-helper as a separate process and checks its exit code, its
 * error output and what it leaves for the application. The two sides meet in the shared group
 * store, which holds a pending note request or a folder name refusal, and on the session bus,
 * where a signal says that something is waiting. The fixture claims the single instance, clears
 * the store and listens for the signal before each test. Exit code 0 means a request was left, 2 a
 * usage error and 3 a refusal.
 */
#include "app/requests/FolderNameRefusal.h"
#include "app/requests/LaunchRequest.h"
#include "app/requests/NoteRequest.h"
#include "platform/core/AppGroupStore.h"
#include "platform/desktop/DistributedNotificationSessionBus.h"
#include "platform/desktop/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// QUILLANE_APP_DIR has to be a string literal set by the build, as it is joined to the slash at
// compile time.
QString appPath(const char *name)
{
    return QStringLiteral(QUILLANE_APP_DIR "/") + QLatin1String(name);
}

class HelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stands in for the running application, so the helper doesn't start one.
        ASSERT_TRUE(instance.claim());
        group = AppGroupStore::openShared();
        ASSERT_TRUE(group);
        // The store is shared and not made afresh for each test, so a request or refusal left by
        // an earlier one would be read as this one's.
        group->remove(NoteRequest::pendingKey());
        group->remove(FolderNameRefusal::pendingKey());
        // The home folder outlives a run, and a test below turns the New File menu on; each test
        // starts with the menu as a fresh install has it.
        group->remove(QStringLiteral("enableNewFileMenu"));
        group->remove(QStringLiteral("enabledFileTypes"));
        observer = center.addObserver("com.quillane.newNoteRequest", &context, [this] { ++signalCount; });
        ASSERT_NE(observer, 0u);
    }
    void TearDown() override
    {
        // The observer's callback writes to signalCount in this fixture, so it has to go before
        // the fixture does.
        center.removeObserver(observer);
        instance.release();
    }

    // Blocks until the helper ends, for at most ten seconds, and keeps its error output in
    // helperError for the failure messages. No event loop runs here meanwhile, which is why
    // callers wait for the signal afterwards with waitUntil. Without a working directory given,
    // the helper runs in the test's temporary folder.
    int runHelper(const QStringList &args, const QString &workingDirectory = {})
    {
        QProcess process;
        process.setWorkingDirectory(workingDirectory.isEmpty() ? dir.path() : workingDirectory);
        process.start(appPath("quillane-filemanager-helper"), args);
        EXPECT_TRUE(process.waitForFinished(10000));
        helperError = process.readAllStandardError();
        return process.exitCode();
    }

    // Reads the request without removing it, so a test can call this repeatedly, and must remove
    // the key itself before checking that a later run left nothing. Data that can't be decoded
    // fails the test, and isn't passed off as an absent request.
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
    // Zero stands for no observer; SetUp requires addObserver to return something else.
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
    // The request goes to the selected item, or to its folder if it is a file, and without a
    // selection to the folder shown. The hint is the folder shown, or the selection when no folder
    // is given. In the first case the name "013456 - SMITH John" under Matters gives the matter's
    // full path.
    const Case cases[] = {
        {{"note", "--folder", shown, "--", "013456 - SMITH John"}, matter, shown}, // a selected folder, relative
        {{"note", "--folder", QUrl::fromLocalFile(shown).toString(), "--", matter + "/letter.pdf"}, matter, shown},
        {{"note", "--", QUrl::fromLocalFile(matter).toString(QUrl::FullyEncoded)}, matter, matter},
        {{"note", "--folder", matter}, matter, matter},
    };
    for (const Case &c : cases) {
        // The count runs on through all cases, so each one compares with its own starting value.
        const int before = signalCount;
        ASSERT_EQ(runHelper(c.args, shown), 0) << helperError.toStdString();
        const auto request = pending();
        ASSERT_TRUE(request) << c.args.join(' ').toStdString();
        EXPECT_EQ(request->folderPath, c.requestFolder);
        EXPECT_FALSE(request->newFileKind);
        EXPECT_TRUE(request->isFresh(QDateTime::currentDateTimeUtc()));
        EXPECT_EQ(group->string("currentFinderDirectory"), c.hint);
        // Seconds since the epoch, with a minute's leeway between the helper's writing and this
        // reading.
        EXPECT_NEAR(group->real("currentFinderDirectoryTimestamp"), QDateTime::currentMSecsSinceEpoch() / 1000.0, 60);
        EXPECT_TRUE(testsupport::waitUntil([&] { return signalCount > before; })) << c.args.join(' ').toStdString();
    }
}

TEST_F(HelperTest, NewFilesOnlyOfEnabledKindsAndNothingForBadInput)
{
    const QString folder = dir.mkdir("Matter");
    EXPECT_EQ(runHelper({"new-file", "md", "--folder", folder}), 3); // the New File menu is off
    EXPECT_FALSE(pending());

    group->setBool("enableNewFileMenu", true);
    group->setData("enabledFileTypes", "[\"txt\",\"md\"]");
    ASSERT_EQ(runHelper({"new-file", "md", "--folder", folder}), 0) << helperError.toStdString();
    ASSERT_TRUE(pending());
    EXPECT_EQ(pending()->newFileKind, NewFileType::markdownFile);
    // A kind the helper knows but the user hasn't enabled is refused with 3; "pdf" in the table
    // below isn't a kind it can make at all, and gives the usage code 2.
    EXPECT_EQ(runHelper({"new-file", "rtf", "--folder", folder}), 3);

    // The "md" run above left a request. It has to go first, or the check after the loop would
    // find it and say nothing about the bad input.
    group->remove(NoteRequest::pendingKey());
    const int usage = 2;
    const int refused = 3;
    struct Case
    {
        QStringList args;
        int code;
    };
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

// "New File Note" on a folder whose name holds a line break, a tab or another control character,
// selected or shown, or on a file inside one: the helper says why it refuses, and leaves the
// application only that there was such a refusal, for it to show, and the usual signal.
TEST_F(HelperTest, AFolderNameWithAControlCharacterIsRefusedAndLeftForTheApplicationToShow)
{
    const QString matters = dir.mkdir("Matters");
    const QString brown = dir.mkdir("Matters/014333 - BROWN\nAmy\t- Lease");
    // U+0085 is a control character outside ASCII, so a test for codes below 32 alone would let
    // this name through.
    const QString nel = dir.mkdir(QStringLiteral("Matters/014334 - GREY\u0085Ian"));
    dir.writeFile("Matters/014333 - BROWN\nAmy\t- Lease/letter.pdf", "x");
    struct Case
    {
        QStringList args;
        // Matters for relative names: "letter.pdf" in the last case is found only from the folder
        // that holds it.
        QString workingDirectory;
    };
    const Case cases[] = {
        {{"note", "--folder", matters, "--", brown}, matters},
        {{"note", "--folder", matters, "--", "014333 - BROWN\nAmy\t- Lease"}, matters},
        {{"note", "--", QUrl::fromLocalFile(nel).toString(QUrl::FullyEncoded)}, matters},
        {{"note", "--folder", QUrl::fromLocalFile(brown).toString(QUrl::FullyEncoded)}, matters},
        {{"note", "--folder", brown, "--", brown + "/letter.pdf"}, matters},
        // Nautilus runs its scripts in the folder shown, with the selection as relative names.
        {{"note", "--folder", QUrl::fromLocalFile(brown).toString(QUrl::FullyEncoded), "--", "letter.pdf"}, brown},
    };
    // Compared as a whole, so the helper may print this one line and nothing else.
    const QByteArray said = QByteArray("quillane-filemanager-helper: ") + LaunchRequest::kControlCharacterMessage
                            + "\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const int before = signalCount;
        EXPECT_EQ(runHelper(c.args, c.workingDirectory), 3);
        EXPECT_EQ(helperError, said);
        EXPECT_FALSE(pending());
        EXPECT_TRUE(FolderNameRefusal::take(group.get(), QDateTime::currentDateTimeUtc()));
        EXPECT_TRUE(testsupport::waitUntil([&] { return signalCount > before; }));
    }

    // A folder with such a name shown, and another selected: the note is for the one selected.
    ASSERT_EQ(runHelper({"note", "--folder", brown, "--", matters}), 0) << helperError.toStdString();
    ASSERT_TRUE(pending());
    EXPECT_EQ(pending()->folderPath, matters);
    // A request that goes through leaves no refusal beside it, though the folder shown has a name
    // that would be refused if the note were for it.
    EXPECT_FALSE(group->contains(FolderNameRefusal::pendingKey()));
}

} // namespace
