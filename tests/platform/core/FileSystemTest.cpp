#include "tests/app/storage/SaverFixtures.h"
#include "tests/support/TestSupport.h"

#include "platform/core/FileSystem.h"
#include "platform/core/HeldFolder.h"
#include "tests/support/UnansweringShare.h"
#include "tests/support/fakes/FakeFileSystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillane;
using namespace saverfixtures;

namespace {

FileSystem &fs = FileSystem::real();

dev_t deviceOf(const QString &path)
{
    struct stat st
    {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(0);
}

// Two folders on different volumes, when the machine has a second writable one.
class TwoVolumes : public ::testing::Test
{
protected:
    testsupport::TempDir tmp;
    std::unique_ptr<QTemporaryDir> other;

    void SetUp() override
    {
        for (const QString &candidate : {QStringLiteral("/dev/shm"), QStringLiteral("/run/user")}) {
            const QFileInfo info(candidate);
            if (info.isDir() && info.isWritable() && deviceOf(candidate) != deviceOf(tmp.path())) {
                other = std::make_unique<QTemporaryDir>(candidate + QStringLiteral("/quillane-fs-test-XXXXXX"));
                ASSERT_TRUE(other->isValid());
                return;
            }
        }
        GTEST_SKIP() << "no second writable volume";
    }
    QString otherPath() const { return other->path(); }
};

TEST(StandardizedPath, ResolvesDotsAndSeparatorsOfFileURLsOnly)
{
    const struct
    {
        QUrl url;
        QString expected;
    } cases[] = {
        {QUrl::fromLocalFile(QStringLiteral("/m/./a//b/../c/")), QStringLiteral("/m/a/c")},
        {QUrl(QStringLiteral("file:///m/Smith%20%26%20Co/x.pdf")), QStringLiteral("/m/Smith & Co/x.pdf")},
        {QUrl::fromLocalFile(QStringLiteral("/")), QStringLiteral("/")},
        {QUrl(QStringLiteral("https://example.com/m/a")), QString()},
        {QUrl(QStringLiteral("quillane:///m/a")), QString()},
        {QUrl(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        EXPECT_EQ(standardizedPath(c.url), c.expected);
    }
}

TEST(PosixFileSystem, MovesNeverReplace)
{
    testsupport::TempDir tmp;
    const QString a = tmp.writeFile(QStringLiteral("a"), "first");
    const QString b = tmp.writeFile(QStringLiteral("b"), "second");

    const auto refused = fs.moveNoReplace(a, b);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, EEXIST);
    EXPECT_EQ(readFile(a), "first");
    EXPECT_EQ(readFile(b), "second");

    ASSERT_TRUE(fs.moveNoReplace(a, tmp.filePath(QStringLiteral("c"))).ok());
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(readFile(tmp.filePath(QStringLiteral("c"))), "first");

    const auto exists = fs.writeFile(b, "third");
    ASSERT_FALSE(exists.ok());
    EXPECT_EQ(exists.error().code, EEXIST);
    EXPECT_EQ(readFile(b), "second");
}

TEST_F(TwoVolumes, MovesAcrossVolumesCopyWholeAndNeverReplace)
{

    const QByteArray contents(200'000, 'n');
    const QString source = tmp.writeFile(QStringLiteral("note.pdf"), contents);
    const QString taken = QDir(otherPath()).filePath(QStringLiteral("taken.pdf"));
    QFile(taken).open(QIODevice::WriteOnly);

    const auto refused = fs.moveNoReplace(source, taken);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, EEXIST);
    EXPECT_EQ(readFile(source), contents);
    EXPECT_EQ(QDir(otherPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("taken.pdf")})
        << "no temporary copy may be left behind";

    const QString target = QDir(otherPath()).filePath(QStringLiteral("note.pdf"));
    ASSERT_TRUE(fs.moveNoReplace(source, target).ok());
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(readFile(target), contents);
}

TEST(PosixFileSystem, StagingFoldersArePrivateAndHidden)
{
    testsupport::TempDir tmp;
    const auto made = fs.makePrivateDirectory(tmp.path(), QStringLiteral(".quillane-staging-"));
    ASSERT_TRUE(made.ok());
    struct stat st
    {};
    ASSERT_EQ(::stat(QFile::encodeName(made.value()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    tmp.writeFile(QStringLiteral("2026-01-08 01 A.pdf"), "x");

    EXPECT_EQ(fs.listVisible(tmp.path()).value(), QStringList{QStringLiteral("2026-01-08 01 A.pdf")});
    EXPECT_EQ(fs.listHidden(tmp.path()).value(), QStringList{QFileInfo(made.value()).fileName()});
    const auto missing = fs.listVisible(tmp.filePath(QStringLiteral("missing")));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ENOENT);
}

// Only an empty folder is removed: one that holds anything stays as it is, a link given as the
// folder is not followed (the folder it leads to stays), and what is not there is an error. Nothing
// is ever removed with what is in it. A file is the user's content: its bytes give its digest,
// read only from a regular file and never through a link.
TEST(PosixFileSystem, RemovesOnlyEmptyFoldersAndDigestsOnlyRegularFiles)
{
    testsupport::TempDir tmp;
    const QString outside = tmp.mkdir(QStringLiteral("outside"));
    tmp.writeFile(QStringLiteral("outside/kept.pdf"), "kept");
    struct Case
    {
        const char *name;
        std::function<QString()> make; // returns the path to remove
        int expectedError;
    };
    const QList<Case> cases = {
        {"empty folder", [&] { return tmp.mkdir(QStringLiteral("empty")); }, 0},
        {"folder with a file and a folder",
         [&] {
             const QString f = tmp.mkdir(QStringLiteral("full"));
             tmp.writeFile(QStringLiteral("full/a.pdf"), "a");
             tmp.mkdir(QStringLiteral("full/inner"));
             return f;
         },
         ENOTEMPTY},
        {"link to a folder",
         [&] {
             const QString link = tmp.filePath(QStringLiteral("link"));
             QFile::link(outside, link);
             return link;
         },
         ENOTDIR},
        {"missing", [&] { return tmp.filePath(QStringLiteral("missing")); }, ENOENT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        const auto before = testsupport::permissionBits(outside);
        const auto removed = fs.removeFolder(path);
        if (c.expectedError == 0) {
            EXPECT_TRUE(removed.ok());
            EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
        } else {
            ASSERT_FALSE(removed.ok());
            EXPECT_EQ(removed.error().code, c.expectedError);
        }
        EXPECT_EQ(testsupport::permissionBits(outside), before);
        EXPECT_EQ(readFile(QDir(outside).filePath(QStringLiteral("kept.pdf"))), "kept");
    }
    EXPECT_EQ(readFile(tmp.filePath(QStringLiteral("full/a.pdf"))), "a");

    const QString kept = QDir(outside).filePath(QStringLiteral("kept.pdf"));
    EXPECT_EQ(fs.contentDigest(kept).value(), QCryptographicHash::hash("kept", QCryptographicHash::Sha256).toHex());
    QFile::link(kept, tmp.filePath(QStringLiteral("to-kept")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tmp.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    for (const QString &notAFile :
         {QStringLiteral("to-kept"), QStringLiteral("fifo"), QStringLiteral("outside"), QStringLiteral("missing")}) {
        SCOPED_TRACE(notAFile.toStdString());
        EXPECT_FALSE(fs.contentDigest(tmp.filePath(notAFile)).ok());
    }
}

// A held folder is worked in through its descriptor: renamed away and replaced by a link to another
// folder, it is still the folder reached, and the other folder is never touched. A link is held
// only when links are followed; a file never.
TEST(PosixFileSystem, AHeldFolderStaysTheFolderThatWasOpened)
{
    testsupport::TempDir tmp;
    const QString folder = tmp.mkdir(QStringLiteral("Matter"));
    const QString outside = tmp.mkdir(QStringLiteral("outside"));
    tmp.writeFile(QStringLiteral("outside/kept.pdf"), "kept");
    tmp.writeFile(QStringLiteral("Matter/inner/a.pdf"), "a");
    QFile::link(outside, tmp.filePath(QStringLiteral("Matter/inner/to-outside")));
    auto held = fs.holdFolder(folder, false);
    ASSERT_TRUE(held.ok());
    const HeldFolder &matter = *held.value();
    EXPECT_TRUE(matter.info().isDirectory);
    EXPECT_EQ(matter.info().ownerId, ::geteuid());
    EXPECT_EQ(int(matter.info().permissions), testsupport::permissionBits(folder));

    ASSERT_TRUE(QDir().rename(folder, tmp.filePath(QStringLiteral("Matter (moved)"))));
    ASSERT_TRUE(QFile::link(outside, folder));
    ASSERT_TRUE(fs.writeFile(matter.entry(QStringLiteral("new.pdf")), "new").ok());
    QStringList listed = fs.listVisible(matter.path()).value();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("inner"), QStringLiteral("new.pdf")}));
    EXPECT_TRUE(fs.stat(matter.entry(QStringLiteral("new.pdf")), false).isRegularFile);
    ASSERT_TRUE(fs.removeFile(matter.entry(QStringLiteral("inner/a.pdf"))).ok());
    ASSERT_TRUE(fs.removeFile(matter.entry(QStringLiteral("inner/to-outside"))).ok());
    ASSERT_TRUE(fs.removeFolder(matter.entry(QStringLiteral("inner"))).ok());
    EXPECT_EQ(readFile(tmp.filePath(QStringLiteral("Matter (moved)/new.pdf"))), "new");
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("Matter (moved)/inner"))));
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("kept.pdf")});
    EXPECT_EQ(readFile(tmp.filePath(QStringLiteral("outside/kept.pdf"))), "kept");

    const auto link = fs.holdFolder(folder, false);
    ASSERT_FALSE(link.ok());
    EXPECT_TRUE(link.error().code == ELOOP || link.error().code == ENOTDIR) << link.error().code;
    EXPECT_TRUE(fs.holdFolder(folder, true).ok());
    const auto file = fs.holdFolder(tmp.filePath(QStringLiteral("outside/kept.pdf")), true);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().code, ENOTDIR);
    const auto missing = fs.holdFolder(tmp.filePath(QStringLiteral("missing")), false);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ENOENT);
}

// Only a local disk's own file system says who made an entry and who may change it; a share that
// shows its own bits and owner on every folder does not.
TEST(PosixFileSystem, OnlyLocalDisksKeepOwnersAndModes)
{
    testsupport::TempDir tmp;
    EXPECT_TRUE(fs.keepsOwnersAndModes(tmp.path()));
    testsupport::UnansweringShare share(
        {QStringLiteral("--writable"), QStringLiteral("--shown-mode"), QStringLiteral("0777")});
    if (!share.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share.skipReason());
    EXPECT_FALSE(fs.keepsOwnersAndModes(share.mountPoint()));
    EXPECT_FALSE(fs.keepsOwnersAndModes(tmp.filePath(QStringLiteral("missing"))));
}

// In a sandbox or a chroot without /proc no folder can be held, and the error says what is missing
// as well as the system's own words.
TEST(PosixFileSystem, HoldingAFolderWithoutProcSaysItIsMissing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: /proc can't be hidden";
    testsupport::TempDir tmp;
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        // /proc hidden under an empty folder in a mount namespace of the child's own.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            ::_exit(77);
        const auto held = fs.holdFolder(tmp.path(), true);
        const QByteArray said = held.ok() ? QByteArray("held") : held.error().description.toUtf8();
        const bool written = ::write(report[1], said.constData(), size_t(said.size())) == said.size();
        ::_exit(!written ? 2 : held.ok() || held.error().code != ENOSYS ? 1 : 0);
    }
    ::close(report[1]);
    QByteArray said;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "this machine doesn't let a test hide /proc";
    EXPECT_EQ(WEXITSTATUS(status), 0) << said.toStdString();
    EXPECT_TRUE(said.startsWith(std::strerror(ENOSYS))) << said.toStdString();
    EXPECT_TRUE(said.contains("/proc")) << said.toStdString();
}

// An amended note on another volume than its new save folder is set aside by copying; the save
// succeeds and leaves no copy of the old file behind, and a failed save puts it back.
TEST_F(TwoVolumes, AmendedNoteOnAnotherVolumeIsReplaced)
{
    const QString folder = tmp.mkdir(QStringLiteral("Matter"));
    RecordingRoles roles;
    FileNoteManager first = makeManager(roles);
    const SaveResult original = first.save({.note = makeNote(otherPath()),
                                            .outputFormat = OutputFormat::both,
                                            .documentSettings = documentSettings(),
                                            .saveFolder = QUrl::fromLocalFile(otherPath())});
    ASSERT_TRUE(original.ok());
    const auto oldContents = folderContents(otherPath());
    const ExistingNoteReplacement existing{original.value(), OutputFormat::both};
    const FileNote amended = makeNote(folder, QStringLiteral("Call with agent"), QStringLiteral("New body."));

    // The journal is put in place (move 0), the new PDF and Markdown go in (moves 1 and 2), the old
    // PDF crosses over (move 3) and the old Markdown fails to (move 4): the old PDF must cross back.
    FakeFileSystem faulty;
    faulty.failNext(FileOp::Move, FileError::posix(EIO), 4);
    {
        FileNoteManager manager = makeManager(roles, faulty);
        const SaveResult r = manager.save({.note = amended,
                                           .outputFormat = OutputFormat::both,
                                           .documentSettings = documentSettings(),
                                           .saveFolder = QUrl::fromLocalFile(folder),
                                           .replacement = existing});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(folderContents(otherPath()), oldContents);
        EXPECT_TRUE(hiddenEntries(otherPath()).isEmpty());
        EXPECT_TRUE(folderContents(folder).isEmpty());
    }

    FileNoteManager manager = makeManager(roles);
    const SaveResult r = manager.save({.note = amended,
                                       .outputFormat = OutputFormat::both,
                                       .documentSettings = documentSettings(),
                                       .saveFolder = QUrl::fromLocalFile(folder),
                                       .replacement = existing});
    ASSERT_TRUE(r.ok()) << r.error().errorDescription().toStdString();
    EXPECT_TRUE(readFile(r.value().toLocalFile()).contains("New body."));
    EXPECT_EQ(folderContents(folder).size(), 2);
    EXPECT_TRUE(QDir(otherPath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(hiddenEntries(folder).isEmpty());
}

} // namespace

namespace {

// Network and FUSE volumes that offer neither RENAME_NOREPLACE nor hard links nor swaps.
class PlainRenameVolume : public SaveFolderTest
{
protected:
    void SetUp() override
    {
        fs.failAlways(FileOp::RenameNoReplace, FileError::posix(EINVAL));
        fs.failAlways(FileOp::HardLink, FileError::posix(EPERM));
        fs.failAlways(FileOp::Exchange, FileError::posix(EINVAL));
    }
    SaveResult save(const QString &description, const std::optional<ExistingNoteReplacement> &existing = std::nullopt)
    {
        FileNoteManager manager = makeManager(roles, fs);
        return manager.save({.note = makeNote(folder, description, QStringLiteral("Body of ") + description),
                             .outputFormat = OutputFormat::both,
                             .documentSettings = documentSettings(),
                             .saveFolder = QUrl::fromLocalFile(folder),
                             .replacement = existing});
    }
};

TEST_F(PlainRenameVolume, NotesAreSavedAndAmended)
{
    const SaveResult first = save(QStringLiteral("Call"));
    ASSERT_TRUE(first.ok()) << first.error().errorDescription().toStdString();
    const SaveResult same = save(QStringLiteral("Call"), ExistingNoteReplacement{first.value(), OutputFormat::both});
    ASSERT_TRUE(same.ok()) << same.error().errorDescription().toStdString();
    const SaveResult renamed = save(QStringLiteral("Call again"),
                                    ExistingNoteReplacement{same.value(), OutputFormat::both});
    ASSERT_TRUE(renamed.ok()) << renamed.error().errorDescription().toStdString();
    const SaveResult second = save(QStringLiteral("Call"));
    ASSERT_TRUE(second.ok()) << second.error().errorDescription().toStdString();

    EXPECT_EQ(folderContents(folder).keys(),
              (QStringList{QStringLiteral("2026-01-08 01 Telephone Attendance - Call again.md"),
                           QStringLiteral("2026-01-08 01 Telephone Attendance - Call again.pdf"),
                           QStringLiteral("2026-01-08 02 Telephone Attendance - Call.md"),
                           QStringLiteral("2026-01-08 02 Telephone Attendance - Call.pdf")}));
    EXPECT_TRUE(readFile(renamed.value().toLocalFile()).contains("Body of Call again"));
    EXPECT_TRUE(hiddenEntries(folder).isEmpty());
}

TEST_F(PlainRenameVolume, ANameTakenBeforeTheMoveIsNeverOverwritten)
{
    const QString a = tmp.writeFile(QStringLiteral("a"), "first");
    const QString b = tmp.writeFile(QStringLiteral("b"), "second");
    const auto refused = fs.moveNoReplace(a, b);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, EEXIST);
    EXPECT_EQ(readFile(b), "second");
    ASSERT_TRUE(fs.moveNoReplace(a, tmp.filePath(QStringLiteral("c"))).ok());
    EXPECT_EQ(readFile(tmp.filePath(QStringLiteral("c"))), "first");

    // Another program (another computer's save, an editor's rename) writes the note's name after the
    // save planned it: before the save claims the name, or over the empty claim before the note is
    // renamed onto it. Its file stays, and the note takes the next number.
    const QString finalName = QStringLiteral("2026-01-08 01 Telephone Attendance - Call.pdf");
    const QString finalPath = QDir(folder).filePath(finalName);
    const struct
    {
        const char *when;
        FileOp step;
    } cases[] = {{"before the claim", FileOp::ClaimName}, {"over the claim", FileOp::Stat}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        // The move reaches the save folder through the descriptor the save holds it by.
        fs.setBeforeCall([&](const FakeFileSystem::Call &call) {
            const bool claimed = QFile::exists(finalPath);
            if (call.op == c.step && QFileInfo(call.path).fileName() == finalName && readFile(finalPath).isEmpty()
                && claimed == (c.step == FileOp::Stat)) {
                QFile f(finalPath);
                f.open(QIODevice::WriteOnly);
                f.write("another program's");
            }
        });
        const SaveResult r = save(QStringLiteral("Call"));
        fs.setBeforeCall({});
        ASSERT_TRUE(r.ok()) << r.error().errorDescription().toStdString();
        EXPECT_EQ(r.value().fileName(), QStringLiteral("2026-01-08 02 Telephone Attendance - Call.pdf"));
        EXPECT_EQ(readFile(finalPath), "another program's");
        EXPECT_EQ(folderContents(folder).keys(),
                  (QStringList{finalName, QStringLiteral("2026-01-08 02 Telephone Attendance - Call.md"),
                               QStringLiteral("2026-01-08 02 Telephone Attendance - Call.pdf")}));
        EXPECT_TRUE(hiddenEntries(folder).isEmpty());
        for (const QString &name : folderContents(folder).keys())
            QFile::remove(QDir(folder).filePath(name));
    }
}

// A save that fails after its PDF is in place takes back only a file that still holds its bytes:
// another computer may have put its own note under that name since.
TEST_F(PlainRenameVolume, ARollbackTakesBackOnlyTheBytesItPlaced)
{
    const QString pdfPath = QDir(folder).filePath(QStringLiteral("2026-01-08 01 Telephone Attendance - Call.pdf"));
    const QString mdName = QStringLiteral("2026-01-08 01 Telephone Attendance - Call.md");
    bool replaced = false;
    fs.setBeforeCall([&](const FakeFileSystem::Call &call) {
        // As the Markdown file is about to move in, its PDF stands: another computer renames its own
        // file over it, and the Markdown file's move then fails.
        if (!replaced && call.op == FileOp::Stat && QFileInfo(call.path).fileName() == mdName
            && QFile::exists(pdfPath)) {
            replaced = true;
            QFile::remove(pdfPath);
            QFile f(pdfPath);
            f.open(QIODevice::WriteOnly);
            f.write("another computer's");
            fs.failNext(FileOp::Rename, FileError::posix(EIO));
        }
    });
    const SaveResult r = save(QStringLiteral("Call"));
    fs.setBeforeCall({});
    ASSERT_TRUE(replaced);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(folderContents(folder).keys(), QStringList{QFileInfo(pdfPath).fileName()});
    EXPECT_EQ(readFile(pdfPath), "another computer's");
    EXPECT_TRUE(hiddenEntries(folder).isEmpty());
}

} // namespace

namespace {

// Shares that make no hard link, whatever they answer for one, where a plain rename works: notes are
// saved and amended, under their name and under a new one, as on any other volume.
TEST(LinklessShare, NotesAreSavedAndAmendedWhateverALinkIsAnswered)
{
    const auto saveAndAmendOn = [](const testsupport::UnansweringShare &share) {
        ASSERT_TRUE(QDir(share.server()).mkdir(QStringLiteral("Matter")));
        const QString folder = QDir(share.mountPoint()).filePath(QStringLiteral("Matter"));
        RecordingRoles roles;
        FileNoteManager manager = makeManager(roles);
        const auto save = [&](const QString &description, const std::optional<QUrl> &amended) {
            std::optional<ExistingNoteReplacement> existing;
            if (amended)
                existing = ExistingNoteReplacement{*amended, OutputFormat::both};
            return manager.save({.note = makeNote(folder, description, QStringLiteral("Body of ") + description),
                                 .outputFormat = OutputFormat::both,
                                 .documentSettings = documentSettings(),
                                 .saveFolder = QUrl::fromLocalFile(folder),
                                 .replacement = existing});
        };
        const SaveResult saved = save(QStringLiteral("Call"), std::nullopt);
        ASSERT_TRUE(saved.ok()) << saved.error().errorDescription().toStdString();
        const SaveResult same = save(QStringLiteral("Call"), saved.value());
        ASSERT_TRUE(same.ok()) << same.error().errorDescription().toStdString();
        const SaveResult renamed = save(QStringLiteral("Call again"), same.value());
        ASSERT_TRUE(renamed.ok()) << renamed.error().errorDescription().toStdString();

        EXPECT_EQ(folderContents(folder).keys(),
                  (QStringList{QStringLiteral("2026-01-08 01 Telephone Attendance - Call again.md"),
                               QStringLiteral("2026-01-08 01 Telephone Attendance - Call again.pdf")}));
        EXPECT_TRUE(readFile(renamed.value().toLocalFile()).contains("Body of Call again"));
        EXPECT_TRUE(hiddenEntries(folder).isEmpty());
    };
    for (const int code : {EROFS, EACCES, EMLINK}) {
        SCOPED_TRACE(::strerror(code));
        const testsupport::UnansweringShare share(
            {QStringLiteral("--writable"), QStringLiteral("--link-errno"), QString::number(code)});
        if (!share.skipReason().isEmpty())
            GTEST_SKIP() << share.skipReason().toStdString();
        saveAndAmendOn(share);
    }
}

// Where neither a link nor the rename after it can be made, the rename's own answer is the move's.
TEST(LinklessShare, AMoveThatCantRenameSaysWhy)
{
    testsupport::TempDir tmp;
    const QString from = tmp.writeFile(QStringLiteral("a"), "first");
    FakeFileSystem fake;
    fake.failAlways(FileOp::RenameNoReplace, FileError::posix(EINVAL));
    fake.failAlways(FileOp::HardLink, FileError::posix(EROFS));
    fake.failAlways(FileOp::Rename, FileError::posix(EACCES));
    const auto moved = fake.moveNoReplace(from, tmp.filePath(QStringLiteral("b")));
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(moved.error().code, EACCES);
    EXPECT_EQ(readFile(from), "first");
}

} // namespace

namespace {

// Two computers that mount one share, each its own mount (the share's server folder mounted twice):
// a save held as it puts its PDF in place, by a rename where the share makes no links and by a link
// where it does, while the other computer moves a file of its own to that very name. The folder's
// lock holds on its own mount only, so only the share's answer to the claim of a name keeps the two
// apart: neither computer's file is overwritten or taken away, and the save, not refused, puts its
// note whole under the next number where the name went to the other.
TEST(TwoComputers, ANameTakenAsASavePlacesItsNoteIsNeitherOverwrittenNorRefused)
{
    const struct
    {
        const char *share;
        QStringList options;
        FileOp held;
    } cases[] = {
        {"answering EACCES for a link",
         {QStringLiteral("--writable"), QStringLiteral("--link-errno"), QString::number(EACCES)},
         FileOp::Rename},
        {"answering EPERM for a link",
         {QStringLiteral("--writable"), QStringLiteral("--link-errno"), QString::number(EPERM)},
         FileOp::Rename},
        {"making links", {QStringLiteral("--writable")}, FileOp::HardLink},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.share);
        const testsupport::UnansweringShare one(c.options);
        if (!one.skipReason().isEmpty())
            GTEST_SKIP() << one.skipReason().toStdString();
        const testsupport::UnansweringShare other(c.options, one.server());
        if (!other.skipReason().isEmpty())
            GTEST_SKIP() << other.skipReason().toStdString();
        ASSERT_TRUE(QDir(one.server()).mkpath(QStringLiteral("Matter")));
        ASSERT_TRUE(QDir(one.server()).mkpath(QStringLiteral("Elsewhere")));
        {
            QFile theirs(QDir(one.server()).filePath(QStringLiteral("Elsewhere/theirs.pdf")));
            ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
            theirs.write("the other computer's note");
        }
        const QString folder = QDir(one.mountPoint()).filePath(QStringLiteral("Matter"));
        const QString name = QStringLiteral("2026-01-08 01 Telephone Attendance - Call.pdf");

        FakeFileSystem fs;
        bool taken = false;
        fs.setBeforeCall([&](const FakeFileSystem::Call &call) {
            if (taken || call.op != c.held || !call.path.endsWith(QStringLiteral(".pdf")))
                return;
            taken = true;
            FileSystem::real().moveNoReplace(QDir(other.mountPoint()).filePath(QStringLiteral("Elsewhere/theirs.pdf")),
                                             QDir(other.mountPoint()).filePath(QStringLiteral("Matter/") + name));
        });
        RecordingRoles roles;
        FileNoteManager manager = makeManager(roles, fs);
        const SaveResult r = manager.save(
            {.note = makeNote(folder, QStringLiteral("Call"), QStringLiteral("Body of Call")),
             .outputFormat = OutputFormat::both,
             .documentSettings = documentSettings(),
             .saveFolder = QUrl::fromLocalFile(folder)});
        fs.setBeforeCall({});
        ASSERT_TRUE(taken);

        ASSERT_TRUE(r.ok()) << r.error().errorDescription().toStdString();
        const QString pdf = r.value().toLocalFile();
        EXPECT_TRUE(readFile(pdf).contains("Body of Call"));
        EXPECT_TRUE(readFile(pdf.chopped(4) + QStringLiteral(".md")).contains("Body of Call"));
        const auto theirsIn = [&](const QString &where) {
            const auto contents = folderContents(QDir(one.server()).filePath(where));
            return int(std::count(contents.cbegin(), contents.cend(), QByteArray("the other computer's note")));
        };
        const int theirsAtTheName = theirsIn(QStringLiteral("Matter"));
        EXPECT_EQ(theirsAtTheName + theirsIn(QStringLiteral("Elsewhere")), 1)
            << "the other computer's file, at the name or where it was";
        EXPECT_EQ(folderContents(folder).size(), 2 + theirsAtTheName);
        EXPECT_TRUE(hiddenEntries(folder).isEmpty());
    }
}

} // namespace
