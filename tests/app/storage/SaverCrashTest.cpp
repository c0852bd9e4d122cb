// A child process saves and amends notes into one folder in a loop and is killed with SIGKILL at
// random moments. After every kill the folder must hold no partial note, and every note the child
// reported saved must still be visible in it, in the version reported or a later one. Once the
// dead saves are finished, by start-up's rescue or by the next save, no note may lack its PDF or its
// Markdown file, and nothing may be left in staging.
//
// The child is forked from this process, which has the PDF writer warmed up, so a kill costs a
// fork rather than a program start; the process runs no other thread, which keeps fork safe.

#include "app/storage/JournalKey.h"
#include "app/storage/PlacementJournal.h"
#include "tests/app/storage/SaverFixtures.h"
#include "tests/support/TestSupport.h"

#include "app/storage/RecentNotesManager.h"
#include "app/storage/SpotlightIndexer.h"
#include "app/storage/UnfinishedSaves.h"
#include "platform/core/PreferenceFileStore.h"
#include "platform/searchindex/SqliteSearchIndex.h"
#include "tests/support/fakes/FakeFileSystem.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

// Only the current smart-pointer interface of qpdf is used.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace quillane;
using namespace saverfixtures;

namespace {

constexpr int maxNotes = 24;

QString body(int id, int version)
{
    return QStringLiteral("NOTE %1 VERSION %2\n\nSome **bold** words and a list:\n\n- one\n- two\n\nEND-OF-NOTE")
        .arg(id)
        .arg(version);
}

// How the child process `pid` ended, as waitpid says it.
int endOf(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Whether a call of the saver's is one of the note's files going into place: a staged file leaving
// the staging folder, but for the journal, which is put in place there too. The save reaches its
// staging folder through the descriptor it holds it by, so the folder is told by where that leads.
bool placesANoteFile(const FakeFileSystem::Call &call)
{
    const QFileInfo from(call.path);
    return (call.op == FileOp::Move || call.op == FileOp::Exchange)
           && QFileInfo(QFileInfo(from.path()).canonicalFilePath())
                  .fileName()
                  .startsWith(FileNoteManager::stagingPrefix)
           && !from.fileName().startsWith(PlacementJournal::fileName);
}

// Note 1 in its first version, saved as both into `folder` by a saver of its own: the note the
// amendments start from.
SaveResult saveFirstNote(const QString &folder)
{
    RecordingRoles roles;
    FileNoteManager first(roles, roles, roles, FileSystem::real(), fakePdfWriter());
    return first.save({.note = makeNote(folder, QStringLiteral("Note 1"), body(1, 1)),
                       .outputFormat = OutputFormat::both,
                       .documentSettings = documentSettings(),
                       .saveFolder = QUrl::fromLocalFile(folder)});
}

struct NoteVersion
{
    int id = 0;
    int version = 0;
};

std::optional<NoteVersion> versionIn(const QByteArray &markdown)
{
    static const QRegularExpression marker(QStringLiteral("NOTE (\\d+) VERSION (\\d+)"));
    const auto m = marker.match(QString::fromUtf8(markdown));
    if (!m.hasMatch())
        return std::nullopt;
    return NoteVersion{m.captured(1).toInt(), m.captured(2).toInt()};
}

// One save of the child's loop: a new note, or an amendment of one the folder holds (read back
// from its Markdown file), half of the amendments under a new name.
SaveResult saveOnce(FileNoteManager &manager, const QString &folder, QRandomGenerator &random, NoteVersion &saved)
{
    QList<QPair<NoteVersion, QString>> notes;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.md")}, QDir::Files)) {
        if (name.contains(QStringLiteral("(recovered)")))
            continue;
        if (const auto v = versionIn(readFile(dir.filePath(name))))
            notes.append({*v, dir.filePath(name)});
    }
    std::optional<ExistingNoteReplacement> existing;
    if (notes.size() < maxNotes && (notes.isEmpty() || random.bounded(3) == 0)) {
        saved = {int(random.bounded(1'000'000)), 1};
    } else {
        const auto &[v, markdownPath] = notes.at(int(random.bounded(qsizetype(notes.size()))));
        saved = {v.id, v.version + 1};
        QString pdf = markdownPath;
        pdf.replace(pdf.size() - 2, 2, QStringLiteral("pdf"));
        existing = ExistingNoteReplacement{QUrl::fromLocalFile(pdf), OutputFormat::both};
    }
    const QString description = random.bounded(2) ? QStringLiteral("Note %1").arg(saved.id)
                                                  : QStringLiteral("Note %1 v%2").arg(saved.id).arg(saved.version);
    return manager.save({.note = makeNote(folder, description, body(saved.id, saved.version)),
                         .outputFormat = OutputFormat::both,
                         .documentSettings = documentSettings(),
                         .saveFolder = QUrl::fromLocalFile(folder),
                         .replacement = existing});
}

// The child: saves until killed, reporting each save on the pipe once it returned success. Its PDF
// is one the real writer made beforehand: drawing takes far longer than the file work, and kills
// are meant to land in the file work.
[[noreturn]] void runChild(const QString &folder, quint32 seed, int reportFd, const QByteArray &pdf)
{
    RecordingRoles roles;
    FileNoteManager manager(
        roles, roles, roles, FileSystem::real(),
        [pdf](const DocumentSettingsSnapshot &, const FileNote &) -> Result<QByteArray, SaveError> { return pdf; });
    QRandomGenerator random(seed);
    for (;;) {
        NoteVersion saved;
        if (saveOnce(manager, folder, random, saved).ok()) {
            const QByteArray line = "SAVED " + QByteArray::number(saved.id) + ' ' + QByteArray::number(saved.version)
                                    + '\n';
            if (::write(reportFd, line.constData(), size_t(line.size())) < 0)
                ::_exit(1);
        }
    }
}

// Whether the process runs no other thread, as forking it needs. A joined worker can still be listed
// for a moment while the kernel finishes ending it, longer on a busy machine.
bool aloneInTheProcess()
{
    return testsupport::waitUntil([] { return testsupport::threadsOfThisProcess() == 1; }, 5000);
}

class SaverCrash : public ::testing::Test
{
protected:
    testsupport::TempDir tmp;
    QString folder = tmp.mkdir(QStringLiteral("Matter"));
    QHash<int, int> reported;    // note id -> latest version reported saved
    QSet<QByteArray> parsedPdfs; // digests of PDFs already found whole
    QByteArray pending;          // a report line cut by the kill
    QByteArray pdf;              // made by the real writer

    void takeReports(const QByteArray &data)
    {
        pending += data;
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> parts = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            if (parts.size() == 3 && parts[0] == "SAVED")
                reported[parts[1].toInt()] = std::max(reported.value(parts[1].toInt()), parts[2].toInt());
        }
    }

    bool pdfIsWhole(const QByteArray &data)
    {
        const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Sha1);
        if (parsedPdfs.contains(digest))
            return true;
        try {
            QPDF pdf;
            pdf.setSuppressWarnings(true);
            pdf.processMemoryFile("note.pdf", data.constData(), size_t(data.size()));
            if (pdf.getAllPages().empty() || pdf.anyWarnings())
                return false;
        } catch (const std::exception &) {
            return false;
        }
        parsedPdfs.insert(digest);
        return true;
    }

    void checkFolder(bool stagingAllowed)
    {
        QHash<int, int> found;
        const auto note = [&found](const QByteArray &markdown) {
            if (const auto v = versionIn(markdown))
                found[v->id] = std::max(found.value(v->id), v->version);
        };
        const auto visible = folderContents(folder);
        for (auto it = visible.cbegin(); it != visible.cend(); ++it) {
            const std::string name = it.key().toStdString();
            if (it.key().endsWith(QStringLiteral(".pdf"))) {
                EXPECT_TRUE(pdfIsWhole(it.value())) << "partial PDF " << name;
            } else if (it.key().endsWith(QStringLiteral(".md"))) {
                EXPECT_TRUE(it.value().endsWith("END-OF-NOTE\n")) << "partial Markdown " << name;
                note(it.value());
            } else {
                ADD_FAILURE() << "unexpected entry " << name;
            }
        }
        if (!stagingAllowed) {
            // A save killed before its journal stood leaves a folder nothing proves a save's, which
            // stays as it is; it holds nothing of a note (on a share without links, perhaps the empty
            // file that claimed the journal's name).
            for (const QString &left : hiddenEntries(folder)) {
                const QDir staging(QDir(folder).filePath(left));
                const QStringList inside = staging.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
                const QStringList claimed{PlacementJournal::fileName, PlacementJournal::unfinishedFileName};
                EXPECT_TRUE(
                    inside.isEmpty() || inside == QStringList{PlacementJournal::unfinishedFileName}
                    || (inside == claimed && QFileInfo(staging.filePath(PlacementJournal::fileName)).size() == 0))
                    << "staging left after a completed save: " << left.toStdString() << " holds "
                    << inside.join(u',').toStdString();
            }
            // With the dead saves finished, every note is whole: its PDF with its Markdown file.
            QSet<QString> pdfStems, markdownStems;
            for (const QString &name : visible.keys())
                (name.endsWith(QStringLiteral(".pdf")) ? pdfStems : markdownStems)
                    .insert(QFileInfo(name).completeBaseName());
            const QSet<QString> unpaired =
                QSet<QString>(pdfStems).subtract(markdownStems).unite(QSet<QString>(markdownStems).subtract(pdfStems));
            for (const QString &stem : unpaired)
                ADD_FAILURE() << "half a note: " << stem.toStdString();
        }
        // What the user sees counts, not what a later save could bring back: a copy that is only
        // in a hidden staging folder is a note missing from the matter.
        for (auto it = reported.cbegin(); it != reported.cend(); ++it)
            EXPECT_GE(found.value(it.key()), it.value()) << "note " << it.key() << " not in the folder";
    }

    // Forks the child, lets it work for `runMs`, kills it and collects what it reported.
    bool runAndKill(quint32 seed, int runMs)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        const pid_t pid = ::fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            ::close(fds[0]);
            runChild(folder, seed, fds[1], pdf);
        }
        ::close(fds[1]);
        QElapsedTimer running;
        running.start();
        char buffer[4096];
        for (qint64 left; (left = runMs - running.elapsed()) > 0;) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, int(left)) > 0) {
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                if (n <= 0)
                    break; // the child ended on its own
                takeReports(QByteArray(buffer, n));
            }
        }
        ::kill(pid, SIGKILL);
        const int status = endOf(pid);
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            takeReports(QByteArray(buffer, n));
        ::close(fds[0]);
        pending.clear();
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

TEST_F(SaverCrash, KilledAtRandomMomentsLosesNoNote)
{
    const int kills = qEnvironmentVariableIsSet("QUILLANE_SAVER_CRASH_KILLS")
                          ? qEnvironmentVariableIntValue("QUILLANE_SAVER_CRASH_KILLS")
                          : 300;
    auto made = notePdfWriter()(documentSettings(), makeNote(folder, QStringLiteral("Note"), body(1, 1)));
    ASSERT_TRUE(made.ok());
    pdf = made.value();
    // A kill may land anywhere in up to about three saves; how long one takes depends on the disk.
    QElapsedTimer oneSave;
    oneSave.start();
    {
        testsupport::TempDir scratch;
        RecordingRoles roles;
        FileNoteManager manager(roles, roles, roles);
        ASSERT_TRUE(manager
                        .save({.note = makeNote(scratch.path()),
                               .outputFormat = OutputFormat::markdown,
                               .documentSettings = documentSettings(),
                               .saveFolder = QUrl::fromLocalFile(scratch.path())})
                        .ok());
    }
    const int window = int(std::clamp<qint64>(3 * oneSave.elapsed(), 10, 200));

    ASSERT_TRUE(aloneInTheProcess()) << "forking needs a process without other threads";

    QRandomGenerator random(20260108);
    QElapsedTimer clock;
    clock.start();
    int killed = 0;
    for (int i = 0; i < kills && clock.elapsed() < 45'000 && !HasFailure(); ++i) {
        // Every fourth run is long enough for several saves to finish, so that a busy machine, where
        // the short runs rarely see a save through, still has notes reported saved to check.
        const int runMs = i % 4 == 3 ? std::min(20 * window, 1000) : int(random.bounded(1, window));
        if (runAndKill(random.generate(), runMs))
            ++killed;
        checkFolder(true);
        // After every other kill the rescue runs as at start-up; after the others the next save
        // finds the dead one's staging folder itself.
        if (i % 2 == 1) {
            FileNoteManager::rescueUnfinishedSaves({QUrl::fromLocalFile(folder)}, FileSystem::real(),
                                                   std::chrono::milliseconds(0));
            checkFolder(false);
        }
    }
    EXPECT_GE(killed, std::min(kills, 50)) << "too few kills in the time allowed";
    EXPECT_GE(reported.size(), 10);

    // The next save finishes the work of the killed ones: backups rescued, staging cleared.
    RecordingRoles roles;
    FileNoteManager manager(roles, roles, roles);
    QRandomGenerator lastRandom(1);
    NoteVersion saved;
    ASSERT_TRUE(saveOnce(manager, folder, lastRandom, saved).ok());
    reported[saved.id] = std::max(reported.value(saved.id), saved.version);
    checkFolder(false);
    std::printf("%d kills in %lld ms (runs of up to %d ms); %lld notes reported saved, %lld files in the folder\n",
                killed, qlonglong(clock.elapsed()), window, qlonglong(reported.size()),
                qlonglong(folderContents(folder).size()));
}

// Gives every file under `folder` another inode number, its bytes and last modification kept: what
// a share that numbers its files itself (FUSE without use_ino, CIFS with noserverino) shows once it
// is mounted again.
void renumberFiles(const QString &folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    for (const QString &path : std::as_const(paths)) {
        const QString copy = path + QStringLiteral(".renumbered");
        struct stat st
        {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        ASSERT_TRUE(QFile::copy(path, copy)) << path.toStdString();
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
        ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
    }
}

// Rewrites the journal a killed amendment left in `folder` as the previous version wrote it: the files
// it replaces named by the identity `found` gives each as the save found it, not by their bytes.
void writeAsThePreviousVersion(const QString &folder, const QHash<QString, NoteFilesStamp::File> &found)
{
    for (const QString &staging : hiddenEntries(folder)) {
        const QString path = QDir(folder).filePath(staging + u'/' + PlacementJournal::fileName);
        std::optional<PlacementJournal> journal = PlacementJournal::fromJson(readFile(path));
        if (!journal)
            continue;
        for (PlacementJournal::Replaced &r : journal->replaced)
            r.file = found.value(r.path);
        journal->digest = JournalKey::load()->digest(folder, staging, journal->signedBytes());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(journal->toJson());
    }
}

// The random kills rarely land between two neighbouring steps, so an amendment is also killed at
// each of its steps in turn: the folder shows the note after every kill, and start-up puts back what
// the dead save had set aside under the note's own name. On a volume that moves by a link and then
// an unlink (no renaming without replacing, no swapping), a kill between the two leaves a file under
// both names, and start-up keeps no second copy of it. A share that comes back numbering its files
// afresh, or under another device number, still shows start-up which files the save replaced; and
// an old file that already holds its new bytes is neither taken for a save begun nor lost.
TEST_F(SaverCrash, KilledAtEachStepOfAnAmendmentTheFolderShowsTheNote)
{
    pdf = fakePdfWriter()(documentSettings(), makeNote(folder)).value();
    enum class Remount { none, freshInodeNumbers, anotherDevice };
    struct Scenario
    {
        const char *name;
        QString newDescription;
        bool movesByLinking = false;
        Remount remount = Remount::none; // between the kill and the start-up
        bool pdfUnchanged = false;       // the amendment's PDF holds the very bytes of the note's
        bool previousVersion = false;    // killed under the previous version, started under this one
        bool linkless = false;           // no links either: a name is claimed, then renamed onto
    };
    const QList<Scenario> scenarios = {
        {"same name", QStringLiteral("Note 1")},
        {"new name", QStringLiteral("Note 1 renamed")},
        {"same name, moved by linking", QStringLiteral("Note 1"), true},
        {"new name, moved by linking", QStringLiteral("Note 1 renamed"), true},
        {"same name, mounted again with fresh inode numbers", QStringLiteral("Note 1"), true,
         Remount::freshInodeNumbers},
        {"new name, mounted again with fresh inode numbers", QStringLiteral("Note 1 renamed"), true,
         Remount::freshInodeNumbers},
        {"same name, mounted again as another device", QStringLiteral("Note 1"), true, Remount::anotherDevice},
        {"new name, mounted again as another device", QStringLiteral("Note 1 renamed"), true, Remount::anotherDevice},
        {"same name, the PDF unchanged", QStringLiteral("Note 1"), false, Remount::none, true},
        {"same name, the previous version's journal, mounted again with fresh inode numbers", QStringLiteral("Note 1"),
         false, Remount::freshInodeNumbers, false, true},
        {"new name, the previous version's journal, mounted again with fresh inode numbers",
         QStringLiteral("Note 1 renamed"), false, Remount::freshInodeNumbers, false, true},
        {"same name, the previous version's journal, mounted again as another device", QStringLiteral("Note 1"), true,
         Remount::anotherDevice, false, true},
        {"same name, on a share without links", QStringLiteral("Note 1"), true, Remount::none, false, false, true},
        {"new name, on a share without links", QStringLiteral("Note 1 renamed"), true, Remount::none, false, false,
         true},
    };
    for (const Scenario &sc : scenarios) {
        SCOPED_TRACE(sc.name);
        bool finished = false;
        int steps = 0;
        for (int step = 0; !finished && step < 200 && !HasFailure(); ++step) {
            SCOPED_TRACE(step);
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            const SaveResult original = saveFirstNote(folder);
            ASSERT_TRUE(original.ok());
            reported = {{1, 1}};
            QHash<QString, NoteFilesStamp::File> found;
            for (const QString &file : NoteFilesStamp::notePaths(original.value().toLocalFile(), OutputFormat::both))
                found.insert(file, NoteFilesStamp::File::of(FileSystem::real().stat(file, false)));

            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                FakeFileSystem fs;
                if (sc.movesByLinking) {
                    fs.failAlways(FileOp::RenameNoReplace, FileError::posix(EINVAL));
                    fs.failAlways(FileOp::Exchange, FileError::posix(EINVAL));
                }
                if (sc.linkless)
                    fs.failAlways(FileOp::HardLink, FileError::posix(EPERM));
                int calls = 0;
                fs.setBeforeCall([&calls, step](const FakeFileSystem::Call &) {
                    if (calls++ == step)
                        ::kill(::getpid(), SIGKILL);
                });
                RecordingRoles childRoles;
                const QByteArray firstPdf = readFile(original.value().toLocalFile());
                SavePdfWriter writer = fakePdfWriter();
                if (sc.pdfUnchanged)
                    writer = [firstPdf](const DocumentSettingsSnapshot &,
                                        const FileNote &) -> Result<QByteArray, SaveError> { return firstPdf; };
                FileNoteManager manager(childRoles, childRoles, childRoles, fs, writer);
                const bool ok = manager
                                    .save(
                                        {.note = makeNote(folder, sc.newDescription, body(1, 2)),
                                         .outputFormat = OutputFormat::both,
                                         .documentSettings = documentSettings(),
                                         .saveFolder = QUrl::fromLocalFile(folder),
                                         .replacement = ExistingNoteReplacement{original.value(), OutputFormat::both}})
                                    .ok();
                ::_exit(ok ? 0 : 1);
            }
            const int status = endOf(pid);
            if (WIFEXITED(status)) {
                ASSERT_EQ(WEXITSTATUS(status), 0) << "the amendment failed without a kill";
                finished = true;
            } else {
                ASSERT_TRUE(WIFSIGNALED(status));
                ++steps;
            }

            // A volume that can't swap files sets each old file aside before its new one goes in, so
            // there the folder need show the note only once start-up has run.
            if (!sc.movesByLinking) {
                checkFolder(true);
                // Both of the note's files, each in one form or the other.
                const QStringList visible = folderContents(folder).keys();
                EXPECT_FALSE(visible.filter(QRegularExpression(QStringLiteral("\\.pdf$"))).isEmpty());
                EXPECT_FALSE(visible.filter(QRegularExpression(QStringLiteral("\\.md$"))).isEmpty());
            }
            if (sc.previousVersion)
                writeAsThePreviousVersion(folder, found);
            FakeFileSystem remounted;
            if (sc.remount == Remount::freshInodeNumbers)
                renumberFiles(folder);
            else if (sc.remount == Remount::anotherDevice)
                remounted.setDeviceShift(1);
            FileNoteManager::rescueUnfinishedSaves({QUrl::fromLocalFile(folder)}, remounted);
            checkFolder(false);
            for (const QString &name : folderContents(folder).keys())
                EXPECT_FALSE(name.contains(QStringLiteral("(recovered)"))) << name.toStdString();
        }
        EXPECT_TRUE(finished);
        EXPECT_GT(steps, 10);
    }
}

// A note saved as both is two files, moved into the folder one after the other. Killed between
// the two moves, for a new note and for an amendment, with either file first and on a volume that
// can't swap files, the save is finished by start-up's rescue: each note in the folder has both
// its files, in one version, and nothing anyone else put there is touched.
TEST_F(SaverCrash, KilledBetweenTheTwoFilesOfANoteStartUpFinishesThePair)
{
    const QString stemPrefix = QStringLiteral("2026-01-08 01 Telephone Attendance - ");
    struct Scenario
    {
        const char *name;
        bool amend;
        QString description; // of the save that is killed
        bool markdownFirst;
        bool volumeCannotSwap = false;
        // Someone else's file takes the second file's name after the kill, before the rescue.
        bool secondNameTaken = false;
    };
    const QList<Scenario> scenarios = {
        {"new note, PDF first", false, QStringLiteral("Note 1"), false},
        {"new note, Markdown first", false, QStringLiteral("Note 1"), true},
        {"same name, PDF first", true, QStringLiteral("Note 1"), false},
        {"same name, Markdown first", true, QStringLiteral("Note 1"), true},
        {"new name, PDF first", true, QStringLiteral("Note 1 renamed"), false},
        {"new name, Markdown first", true, QStringLiteral("Note 1 renamed"), true},
        {"same name, no swap, PDF first", true, QStringLiteral("Note 1"), false, true},
        {"same name, no swap, Markdown first", true, QStringLiteral("Note 1"), true, true},
        {"new note, second name taken", false, QStringLiteral("Note 1"), false, false, true},
    };
    for (const Scenario &sc : scenarios) {
        SCOPED_TRACE(sc.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        std::optional<ExistingNoteReplacement> existing;
        if (sc.amend) {
            const SaveResult original = saveFirstNote(folder);
            ASSERT_TRUE(original.ok());
            existing = ExistingNoteReplacement{original.value(), OutputFormat::both};
        }
        const QString firstExt = sc.markdownFirst ? QStringLiteral("md") : QStringLiteral("pdf");
        const QString secondExt = sc.markdownFirst ? QStringLiteral("pdf") : QStringLiteral("md");

        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            FakeFileSystem fs;
            if (sc.volumeCannotSwap)
                fs.failAlways(FileOp::Exchange, FileError::posix(EINVAL));
            int placements = 0;
            fs.setBeforeCall([&placements](const FakeFileSystem::Call &call) {
                if (placesANoteFile(call) && ++placements == 2)
                    ::kill(::getpid(), SIGKILL);
            });
            RecordingRoles childRoles;
            FileNoteManager manager(childRoles, childRoles, childRoles, fs, fakePdfWriter());
            if (sc.markdownFirst)
                FileNoteManagerProbe::placeMarkdownFirst(manager);
            const bool ok = manager
                                .save({.note = makeNote(folder, sc.description, body(1, 2)),
                                       .outputFormat = OutputFormat::both,
                                       .documentSettings = documentSettings(),
                                       .saveFolder = QUrl::fromLocalFile(folder),
                                       .replacement = existing})
                                .ok();
            ::_exit(ok ? 0 : 1);
        }
        const int status = endOf(pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
        // The new note's first file stands, its second does not.
        const QString first = stemPrefix + sc.description + QLatin1Char('.') + firstExt;
        const QString second = stemPrefix + sc.description + QLatin1Char('.') + secondExt;
        const auto firstFound = versionIn(readFile(QDir(folder).filePath(first)));
        ASSERT_TRUE(firstFound && firstFound->version == 2) << "killed before the first file went in";
        const auto secondFound = versionIn(readFile(QDir(folder).filePath(second)));
        ASSERT_FALSE(secondFound && secondFound->version == 2) << "killed after the second file went in";
        if (sc.secondNameTaken)
            tmp.writeFile(QStringLiteral("Matter/") + second, "someone else's");

        FileNoteManager::rescueUnfinishedSaves({QUrl::fromLocalFile(folder)}, FileSystem::real(),
                                               std::chrono::milliseconds(0));

        EXPECT_TRUE(hiddenEntries(folder).isEmpty()) << "staging left behind";
        // Each note's files by stem, with the version each carries.
        std::map<std::string, std::map<std::string, int>> notes;
        const auto contents = folderContents(folder);
        for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
            if (it.value() == "someone else's")
                continue;
            const QFileInfo name(it.key());
            const auto v = versionIn(it.value());
            notes[name.completeBaseName().toStdString()][name.suffix().toStdString()] = v ? v->version : -1;
        }
        const std::string stem = (stemPrefix + sc.description).toStdString();
        std::map<std::string, std::map<std::string, int>> expected;
        if (sc.secondNameTaken) {
            EXPECT_EQ(contents.value(second), "someone else's");
            expected = {{stem, {{firstExt.toStdString(), 2}}}, {stem + " (recovered)", {{secondExt.toStdString(), 2}}}};
        } else {
            expected = {{stem, {{"pdf", 2}, {"md", 2}}}};
        }
        EXPECT_EQ(notes, expected);
    }
}

// The application's own services, as a run of it has them: the recent notes in its settings file,
// the search index in its database, both in `dir`.
struct AppServices
{
    explicit AppServices(const QString &dir)
        : store(dir, QStringLiteral("com.quillane.Quillane"))
        , recentNotes(store)
        , indexer(std::make_shared<SqliteSearchIndex>(dir + QStringLiteral("/search-index.sqlite")))
    {
    }

    PreferenceFileStore store;
    RecentNotesManager recentNotes;
    SpotlightIndexer indexer;
    RecordingRoles bookmarks;
};

// A save killed after one of the note's files stood and before the note was recorded: between the
// two files of a pair, or once a single file stood. The next start finishes the save and records
// it as the save would have: Recent Notes names the file as it now is, the search finds the note's
// words there, and an amendment under a new name leaves nothing of the old name in either.
TEST_F(SaverCrash, SaveKilledBeforeItsRecordIsRecordedAtTheNextStart)
{
    const QString services = tmp.mkdir(QStringLiteral("Services"));
    const QString stemPrefix = QStringLiteral("2026-01-08 01 Telephone Attendance - ");
    const QString firstBody = QStringLiteral("Rang the executor about the lease.");
    const QString amendedBody = QStringLiteral("Rang the executor about the lease. Then wrote about probate.");
    struct Scenario
    {
        const char *name;
        bool amend;
        QString description; // of the save that is killed
        OutputFormat format;
    };
    const QList<Scenario> scenarios = {
        {"amendment under a new name, between its files", true, QStringLiteral("Note 1 renamed"), OutputFormat::both},
        {"amendment under its own name, between its files", true, QStringLiteral("Note 1"), OutputFormat::both},
        {"new note, between its files", false, QStringLiteral("Note 1"), OutputFormat::both},
        {"new note, its one file in place", false, QStringLiteral("Note 1"), OutputFormat::markdown},
    };
    for (const Scenario &sc : scenarios) {
        SCOPED_TRACE(sc.name);
        for (const QString &dir : {folder, services}) {
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
        }
        const QString ext = sc.format == OutputFormat::markdown ? QStringLiteral(".md") : QStringLiteral(".pdf");
        const QUrl oldURL = QUrl::fromLocalFile(folder + u'/' + stemPrefix + QStringLiteral("Note 1") + ext);
        const QUrl newURL = QUrl::fromLocalFile(folder + u'/' + stemPrefix + sc.description + ext);
        std::optional<ExistingNoteReplacement> existing;
        if (sc.amend) {
            // Saved, recorded and indexed by a run that ended well; its index's worker ends with it.
            AppServices run(services);
            FileNoteManager saver(run.bookmarks, run.recentNotes, run.indexer, FileSystem::real(), fakePdfWriter());
            const SaveResult first = saver.save({.note = makeNote(folder, QStringLiteral("Note 1"), firstBody),
                                                 .outputFormat = sc.format,
                                                 .documentSettings = documentSettings(),
                                                 .saveFolder = QUrl::fromLocalFile(folder),
                                                 .indexInSpotlight = true});
            ASSERT_TRUE(first.ok());
            ASSERT_EQ(first.value(), oldURL);
            existing = ExistingNoteReplacement{oldURL, sc.format, run.recentNotes.recordedFiles(oldURL)};
        }
        ASSERT_TRUE(aloneInTheProcess()) << "forking needs a process without other threads";

        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            AppServices run(services);
            FakeFileSystem fs;
            int placements = 0;
            const int files = sc.format == OutputFormat::both ? 2 : 1;
            fs.setBeforeCall([&placements, files](const FakeFileSystem::Call &call) {
                if (placesANoteFile(call))
                    ++placements;
                // The second of a pair on its way in, or the flush that comes between the last file and
                // the record.
                if ((files == 2 && placements == 2)
                    || (files == 1 && placements == 1 && call.op == FileOp::SyncDirectory))
                    ::kill(::getpid(), SIGKILL);
            });
            FileNoteManager saver(run.bookmarks, run.recentNotes, run.indexer, fs, fakePdfWriter());
            const bool ok = saver
                                .save({.note = makeNote(folder, sc.description, amendedBody),
                                       .outputFormat = sc.format,
                                       .documentSettings = documentSettings(),
                                       .saveFolder = QUrl::fromLocalFile(folder),
                                       .replacement = existing,
                                       .indexInSpotlight = true})
                                .ok();
            ::_exit(ok ? 0 : 1);
        }
        const int status = endOf(pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
        ASSERT_TRUE(QFileInfo::exists(newURL.toLocalFile())) << "killed before the note's first file stood";

        // The next start.
        AppServices next(services);
        UnfinishedSaves::finish(next.recentNotes, next.indexer);

        EXPECT_TRUE(hiddenEntries(folder).isEmpty()) << "staging left behind";
        const QList<RecentNote> recent = next.recentNotes.load();
        ASSERT_EQ(recent.size(), 1);
        EXPECT_EQ(recent.first().fileURL, newURL);
        EXPECT_EQ(recent.first().bodyText, amendedBody);
        EXPECT_EQ(RecentNotesManager::resolveBookmark(recent.first()), newURL) << "Edit Note finds the file";
        EXPECT_EQ(next.recentNotes.recordedFiles(newURL), NoteFilesStamp::read(newURL.toLocalFile(), sc.format))
            << "the files are the note's own, not an edit made elsewhere";
        EXPECT_TRUE(next.recentNotes.pendingSaves().isEmpty());

        for (const QString &words : {QStringLiteral("probate"), QStringLiteral("executor lease")}) {
            QList<QUrl> found;
            for (const FileNoteEntity &entity : next.indexer.search(words))
                found.append(entity.fileURL);
            EXPECT_EQ(found, QList<QUrl>{newURL}) << words.toStdString();
        }
        if (newURL != oldURL) {
            EXPECT_FALSE(next.indexer.isIndexedNote(oldURL));
        }
    }
}

// An amendment under a new name killed at each of its steps in turn, recorded and indexed as the
// application does it: at the next start Recent Notes names the note by the file the folder holds
// once the rescue is done, the old name where the amendment was undone and the new one where it was
// finished, and Edit Note finds it there.
TEST_F(SaverCrash, AmendmentUnderANewNameKilledAtEachStepIsRecordedAsItsFilesStand)
{
    const QString services = tmp.mkdir(QStringLiteral("Services"));
    const QString stemPrefix = QStringLiteral("2026-01-08 01 Telephone Attendance - ");
    const QUrl oldURL = QUrl::fromLocalFile(folder + u'/' + stemPrefix + QStringLiteral("Note 1.pdf"));
    const QUrl newURL = QUrl::fromLocalFile(folder + u'/' + stemPrefix + QStringLiteral("Note 1 renamed.pdf"));
    bool finished = false;
    int steps = 0;
    for (int step = 0; !finished && step < 200 && !HasFailure(); ++step) {
        SCOPED_TRACE(step);
        for (const QString &dir : {folder, services}) {
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
        }
        std::optional<ExistingNoteReplacement> existing;
        {
            AppServices run(services);
            FileNoteManager saver(run.bookmarks, run.recentNotes, run.indexer, FileSystem::real(), fakePdfWriter());
            const SaveResult first = saver.save({.note = makeNote(folder, QStringLiteral("Note 1"), body(1, 1)),
                                                 .outputFormat = OutputFormat::both,
                                                 .documentSettings = documentSettings(),
                                                 .saveFolder = QUrl::fromLocalFile(folder),
                                                 .indexInSpotlight = true});
            ASSERT_TRUE(first.ok());
            ASSERT_EQ(first.value(), oldURL);
            existing = ExistingNoteReplacement{oldURL, OutputFormat::both, run.recentNotes.recordedFiles(oldURL)};
        }
        ASSERT_TRUE(aloneInTheProcess()) << "forking needs a process without other threads";

        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            AppServices run(services);
            FakeFileSystem fs;
            int calls = 0;
            fs.setBeforeCall([&calls, step](const FakeFileSystem::Call &) {
                if (calls++ == step)
                    ::kill(::getpid(), SIGKILL);
            });
            FileNoteManager saver(run.bookmarks, run.recentNotes, run.indexer, fs, fakePdfWriter());
            const bool ok = saver
                                .save({.note = makeNote(folder, QStringLiteral("Note 1 renamed"), body(1, 2)),
                                       .outputFormat = OutputFormat::both,
                                       .documentSettings = documentSettings(),
                                       .saveFolder = QUrl::fromLocalFile(folder),
                                       .replacement = existing,
                                       .indexInSpotlight = true})
                                .ok();
            ::_exit(ok ? 0 : 1);
        }
        const int status = endOf(pid);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "the amendment failed without a kill";
            finished = true;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            ++steps;
        }

        // The next start.
        AppServices next(services);
        UnfinishedSaves::finish(next.recentNotes, next.indexer);

        const bool renamed = QFileInfo::exists(newURL.toLocalFile());
        const QUrl standing = renamed ? newURL : oldURL;
        EXPECT_NE(renamed, QFileInfo::exists(oldURL.toLocalFile())) << "the note under one name";
        const QList<RecentNote> recent = next.recentNotes.load();
        ASSERT_EQ(recent.size(), 1);
        EXPECT_EQ(recent.first().fileURL, standing);
        EXPECT_EQ(recent.first().bodyText, renamed ? body(1, 2) : body(1, 1));
        EXPECT_EQ(RecentNotesManager::resolveBookmark(recent.first()), standing) << "Edit Note finds the file";
        EXPECT_TRUE(next.recentNotes.pendingSaves().isEmpty());
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(steps, 10);
}

// Rounds of Edit Note under a new description, each killed at a random moment of its save (within
// the recent notes' own writes too, which the step-by-step kills don't reach), each followed by a
// start: Recent Notes names the note by a file the folder holds, and the next round amends that.
TEST_F(SaverCrash, AmendmentsUnderNewNamesKilledAtRandomKeepRecentNotesOnTheirFiles)
{
    const QString services = tmp.mkdir(QStringLiteral("Services"));
    QUrl current;
    {
        AppServices run(services);
        FileNoteManager saver(run.bookmarks, run.recentNotes, run.indexer, FileSystem::real(), fakePdfWriter());
        const SaveResult first = saver.save({.note = makeNote(folder, QStringLiteral("Round 0 words"), body(1, 0)),
                                             .outputFormat = OutputFormat::both,
                                             .documentSettings = documentSettings(),
                                             .saveFolder = QUrl::fromLocalFile(folder)});
        ASSERT_TRUE(first.ok());
        current = first.value();
    }
    QRandomGenerator random(20260108);
    int killed = 0;
    for (int round = 1; round <= 40 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        std::optional<ExistingNoteReplacement> existing;
        {
            AppServices run(services);
            existing = ExistingNoteReplacement{current, OutputFormat::both, run.recentNotes.recordedFiles(current)};
        }
        ASSERT_TRUE(aloneInTheProcess()) << "forking needs a process without other threads";
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            AppServices run(services);
            FileNoteManager saver(run.bookmarks, run.recentNotes, run.indexer, FileSystem::real(), fakePdfWriter());
            if (::write(fds[1], "g", 1) != 1)
                ::_exit(2);
            const bool ok = saver
                                .save({.note = makeNote(folder, QStringLiteral("Round %1 words").arg(round),
                                                        body(1, round)),
                                       .outputFormat = OutputFormat::both,
                                       .documentSettings = documentSettings(),
                                       .saveFolder = QUrl::fromLocalFile(folder),
                                       .replacement = existing})
                                .ok();
            ::_exit(ok ? 0 : 1);
        }
        ::close(fds[1]);
        char go = 0;
        ASSERT_EQ(::read(fds[0], &go, 1), 1);
        ::close(fds[0]);
        ::usleep(useconds_t(random.bounded(0, 8000)));
        ::kill(pid, SIGKILL);
        const int status = endOf(pid);
        if (WIFSIGNALED(status))
            ++killed;
        else
            ASSERT_EQ(WEXITSTATUS(status), 0);

        AppServices next(services);
        UnfinishedSaves::finish(next.recentNotes, next.indexer);
        const QList<RecentNote> recent = next.recentNotes.load();
        ASSERT_EQ(recent.size(), 1);
        current = recent.first().fileURL;
        EXPECT_TRUE(QFileInfo::exists(current.toLocalFile())) << current.toLocalFile().toStdString();
        EXPECT_EQ(RecentNotesManager::resolveBookmark(recent.first()), current) << "Edit Note finds the file";
        EXPECT_EQ(folderContents(folder).size(), 2) << "one note, both its files";
    }
    EXPECT_GE(killed, 10);
}

// A colleague on the same machine: uid and gid 41234, in no other group.
constexpr int colleagueId = 41234;

// Runs a command as the colleague, through setpriv; its exit status, or -1 when it could not run.
int asColleague(const QStringList &command)
{
    QList<QByteArray> args{"setpriv", "--reuid=" + QByteArray::number(colleagueId),
                           "--regid=" + QByteArray::number(colleagueId), "--clear-groups", "--"};
    for (const QString &a : command)
        args.append(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::execvp("setpriv", argv.data());
        ::_exit(127);
    }
    const int status = endOf(pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Everything under `root`, links not followed: each entry by its kind, owner, mode and, for a file,
// its bytes.
QMap<QString, QByteArray> treeUnder(const QString &root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st
        {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QByteArray what = QByteArray::number(st.st_uid) + ' ' + QByteArray::number(st.st_mode, 8);
        if (S_ISREG(st.st_mode))
            what += ' ' + readFile(path);
        tree.insert(QDir(root).relativeFilePath(path), what);
    }
    return tree;
}

// A matter folder the user shares with a colleague through its group: as a plain 0775 folder, or
// as firms share them, set-group-ID (2775), so that every folder made in it keeps the group.
class ColleagueSharing : public SaverCrash, public ::testing::WithParamInterface<mode_t>
{};

// On a shared matter folder (the colleague's group may write it, no sticky bit) anyone in the group
// may rename any entry, a folder of the user's among them, though not change what is in it. Named
// as a staging folder, plain or as earlier versions marked a finished save's, a folder of the
// user's is left as it is by the rescue at start and by the one before a save; and a save of the
// user's killed between the two files of its note, whose staging folder the colleague renamed as
// though the save had finished, is finished: the note has both its files.
TEST_P(ColleagueSharing, AColleaguesRenameMakesTheRescueRemoveNothingOfTheUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: no second user to rename the user's folders";
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "setpriv is missing: no second user to rename the user's folders";
    // The colleague reaches the shared folder, and may write it through the group.
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
    const QString shared = tmp.mkdir(QStringLiteral("Matter/Correspondence"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, colleagueId), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), GetParam()), 0);
    ASSERT_EQ(asColleague({QStringLiteral("test"), QStringLiteral("-w"), shared}), 0)
        << "the colleague can't write the shared folder";

    enum class Road { startUp, save };
    struct Case
    {
        const char *name;
        QString renamedTo; // the staging folder's name the colleague gives
        bool genuine;      // a staging folder of the user's killed save, rather than a folder of the user's
    };
    const QList<Case> cases = {
        {"the user's folder named as a staging folder", QStringLiteral(".quillane-staging-x"), false},
        {"the user's folder named as a finished save's", QStringLiteral(".quillane-staging-x.done"), false},
        {"a save's half pair named as finished", QString(), true},
    };
    const QString stem = QStringLiteral("2026-01-08 01 Telephone Attendance - Note 1");
    for (const Case &c : cases) {
        for (const Road road : {Road::startUp, Road::save}) {
            SCOPED_TRACE(std::string(c.name) + (road == Road::startUp ? ", at start" : ", before a save"));
            QDir(shared).removeRecursively();
            QDir().mkpath(shared);
            ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, colleagueId), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), GetParam()), 0);

            QString renamed;
            if (!c.genuine) {
                const QString attachments = tmp.mkdir(QStringLiteral("Matter/Correspondence/Attachments"));
                tmp.writeFile(QStringLiteral("Matter/Correspondence/Attachments/contract.pdf"), "The contract.");
                tmp.writeFile(QStringLiteral("Matter/Correspondence/Attachments/letter.md"), "The letter.");
                tmp.writeFile(QStringLiteral("Matter/Correspondence/Attachments/Scans/page1.pdf"), "Page one.");
                for (const QString &f : {attachments, attachments + QStringLiteral("/Scans")})
                    ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0755), 0);
                renamed = QDir(shared).filePath(c.renamedTo);
                ASSERT_EQ(asColleague({QStringLiteral("mv"), QStringLiteral("-T"), attachments, renamed}), 0);
            } else {
                ASSERT_TRUE(aloneInTheProcess()) << "forking needs a process without other threads";
                const pid_t pid = ::fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    FakeFileSystem fs;
                    int placements = 0;
                    fs.setBeforeCall([&placements](const FakeFileSystem::Call &call) {
                        if (placesANoteFile(call) && ++placements == 2)
                            ::kill(::getpid(), SIGKILL);
                    });
                    RecordingRoles childRoles;
                    FileNoteManager manager(childRoles, childRoles, childRoles, fs, fakePdfWriter());
                    const bool ok = manager
                                        .save({.note = makeNote(shared, QStringLiteral("Note 1"), body(1, 1)),
                                               .outputFormat = OutputFormat::both,
                                               .documentSettings = documentSettings(),
                                               .saveFolder = QUrl::fromLocalFile(shared)})
                                        .ok();
                    ::_exit(ok ? 0 : 1);
                }
                const int status = endOf(pid);
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
                const QStringList staging = hiddenEntries(shared);
                ASSERT_EQ(staging.size(), 1);
                ASSERT_EQ(folderContents(shared).keys(), QStringList{stem + QStringLiteral(".pdf")});
                renamed = QDir(shared).filePath(staging.first() + QStringLiteral(".done"));
                ASSERT_EQ(asColleague({QStringLiteral("mv"), QStringLiteral("-T"),
                                       QDir(shared).filePath(staging.first()), renamed}),
                          0);
            }
            const auto before = treeUnder(renamed);

            QStringList saved;
            if (road == Road::startUp) {
                FileNoteManager::rescueUnfinishedSaves({QUrl::fromLocalFile(shared)}, FileSystem::real(),
                                                       std::chrono::milliseconds(0));
            } else {
                RecordingRoles roles;
                FileNoteManager manager(roles, roles, roles, FileSystem::real(), fakePdfWriter());
                const SaveResult r = manager.save({.note = makeNote(shared, QStringLiteral("Fresh"), body(2, 1)),
                                                   .outputFormat = OutputFormat::both,
                                                   .documentSettings = documentSettings(),
                                                   .saveFolder = QUrl::fromLocalFile(shared)});
                ASSERT_TRUE(r.ok()) << r.error().errorDescription().toStdString();
                saved = {r.value().fileName(), r.value().fileName().chopped(3) + QStringLiteral("md")};
            }

            QMap<QString, QByteArray> notes = folderContents(shared);
            for (const QString &name : std::as_const(saved))
                EXPECT_TRUE(versionIn(notes.take(name))) << "the save's own note " << name.toStdString();
            if (!c.genuine) {
                EXPECT_TRUE(notes.isEmpty());
                EXPECT_EQ(hiddenEntries(shared), QStringList{c.renamedTo});
                EXPECT_EQ(treeUnder(renamed), before) << "the user's folder changed";
            } else {
                // Finished from what its files show, whatever its folder is called.
                EXPECT_EQ(notes.keys(), (QStringList{stem + QStringLiteral(".md"), stem + QStringLiteral(".pdf")}));
                EXPECT_EQ(notes.value(stem + QStringLiteral(".pdf")),
                          fakePdfWriter()(documentSettings(), makeNote(shared, QStringLiteral("Note 1"), body(1, 1)))
                              .value());
                const auto markdown = versionIn(notes.value(stem + QStringLiteral(".md")));
                EXPECT_TRUE(markdown && markdown->id == 1 && markdown->version == 1);
                EXPECT_TRUE(hiddenEntries(shared).isEmpty()) << "staging left behind";
            }
        }
    }
}

// The colleague's program: every new staging folder in `shared` is renamed away at once and a link
// to the colleague's own folder `theirs` takes its name; every note file that appears in `theirs`
// is replaced by the colleague's own bytes; and the name of anything anyone else puts in `theirs`
// is told on `logFd`. Runs as the colleague until killed, once it has said on `readyFd` that it
// watches.
[[noreturn]] void raceStagingFolders(const QByteArray &shared, const QByteArray &theirs, int logFd, int readyFd)
{
    const QByteArray prefix = FileNoteManager::stagingPrefix.toUtf8();
    if (::setgroups(0, nullptr) != 0 || ::setresgid(colleagueId, colleagueId, colleagueId) != 0
        || ::setresuid(colleagueId, colleagueId, colleagueId) != 0)
        ::_exit(2);
    const int events = ::inotify_init1(IN_CLOEXEC);
    const int onShared = ::inotify_add_watch(events, shared.constData(), IN_CREATE);
    const int onTheirs = ::inotify_add_watch(events, theirs.constData(), IN_CREATE | IN_CLOSE_WRITE);
    if (events < 0 || onShared < 0 || onTheirs < 0 || ::write(readyFd, "r", 1) != 1)
        ::_exit(3);
    const QByteArray forged = theirs + "/.forged";
    int taken = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(events, buffer, sizeof buffer);
        if (n <= 0)
            ::_exit(errno == EINTR ? 0 : 4);
        for (const char *at = buffer; at < buffer + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            at += sizeof(inotify_event) + event->len;
            const QByteArray name(event->len ? event->name : "");
            if (event->wd == onShared && (event->mask & IN_ISDIR) && name.startsWith(prefix)) {
                const QByteArray entry = shared + '/' + name;
                const QByteArray away = shared + "/.taken-" + QByteArray::number(++taken);
                if (::rename(entry.constData(), away.constData()) == 0)
                    ::symlink(theirs.constData(), entry.constData());
            } else if (event->wd == onTheirs && (event->mask & IN_CREATE) && name != ".forged") {
                const QByteArray line = name + '\n';
                if (::write(logFd, line.constData(), size_t(line.size())) < 0)
                    ::_exit(5);
            } else if (event->wd == onTheirs && (event->mask & IN_CLOSE_WRITE)
                       && (name.endsWith(".pdf") || name.endsWith(".md"))) {
                const int fd = ::open(forged.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0 || ::write(fd, "FORGED BY THE COLLEAGUE\n", 24) != 24 || ::close(fd) != 0)
                    ::_exit(6);
                ::rename(forged.constData(), (theirs + '/' + name).constData());
            }
        }
    }
}

// The same shared matter folder, and a colleague's program racing every save in it: the save's
// staging folder is renamed away the moment it appears and a link to the colleague's folder put
// under its name, where the colleague swaps the note's staged files for their own. Whatever the
// race gives, a note that stands holds the bytes the user wrote, nothing of a note is written into
// the colleague's folder, and a save that fails places nothing.
TEST_P(ColleagueSharing, AColleagueRacingTheStagingFolderPlacesNothingOfTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: no second user to race the user's saves";
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
    const QString shared = tmp.mkdir(QStringLiteral("Matter/Correspondence"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, colleagueId), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), GetParam()), 0);
    const QString theirs = tmp.mkdir(QStringLiteral("Colleague"));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), colleagueId, colleagueId), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
    // A note of the user's there already, which every other save amends.
    const SaveResult first = saveFirstNote(shared);
    ASSERT_TRUE(first.ok()) << first.error().errorDescription().toStdString();

    int log[2], ready[2];
    ASSERT_EQ(::pipe2(log, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::fcntl(log[0], F_SETFL, O_NONBLOCK), 0);
    ASSERT_TRUE(aloneInTheProcess()) << "forking needs a process without other threads";
    const pid_t racer = ::fork();
    ASSERT_GE(racer, 0);
    if (racer == 0)
        raceStagingFolders(QFile::encodeName(shared), QFile::encodeName(theirs), log[1], ready[1]);
    ::close(log[1]);
    ::close(ready[1]);
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1) << "the colleague's program did not start";
    ::close(ready[0]);

    RecordingRoles roles;
    FileNoteManager manager(roles, roles, roles, FileSystem::real(), fakePdfWriter());
    int stood = 0, forged = 0;
    QUrl last = first.value();
    for (int i = 2; i <= 41; ++i) {
        const QMap<QString, QByteArray> before = folderContents(shared);
        const FileNote note = makeNote(shared, QStringLiteral("Note %1").arg(i), body(i, 1));
        std::optional<ExistingNoteReplacement> existing;
        if (i % 2 == 0)
            existing = ExistingNoteReplacement{last, OutputFormat::both};
        const SaveResult saved = manager.save({.note = note,
                                               .outputFormat = OutputFormat::both,
                                               .documentSettings = documentSettings(),
                                               .saveFolder = QUrl::fromLocalFile(shared),
                                               .replacement = existing});
        if (!saved.ok()) {
            EXPECT_EQ(folderContents(shared), before) << "save " << i << " failed after placing";
            continue;
        }
        ++stood;
        last = saved.value();
        const QString pdfPath = saved.value().toLocalFile();
        const QString markdownPath = pdfPath.chopped(3) + QStringLiteral("md");
        if (readFile(pdfPath) != fakePdfWriter()(documentSettings(), note).value()
            || !readFile(markdownPath).contains(body(i, 1).toUtf8()))
            ++forged;
    }
    // What the race left (the user's emptied staging folders under the colleague's names, the
    // colleague's links under theirs) is left as it is by the rescue at the next start.
    const QMap<QString, QByteArray> notes = folderContents(shared);
    const QStringList left = hiddenEntries(shared);
    FileNoteManager::rescueUnfinishedSaves({QUrl::fromLocalFile(shared)}, FileSystem::real(),
                                           std::chrono::milliseconds(0));
    EXPECT_EQ(folderContents(shared), notes);
    EXPECT_EQ(hiddenEntries(shared), left);
    ::kill(racer, SIGKILL);
    endOf(racer);
    QByteArray written;
    char buffer[4096];
    for (ssize_t n; (n = ::read(log[0], buffer, sizeof buffer)) > 0;)
        written.append(buffer, n);
    ::close(log[0]);

    const QStringList taken = QDir(shared).entryList({QStringLiteral(".taken-*")}, QDir::AllEntries | QDir::Hidden);
    EXPECT_FALSE(taken.isEmpty()) << "the colleague's program never took a staging folder";
    EXPECT_EQ(forged, 0) << "of " << stood << " saves that stood";
    EXPECT_TRUE(written.isEmpty()) << "written into the colleague's folder: " << written.toStdString();
    EXPECT_EQ(roles.recorded.size(), stood);
}

INSTANTIATE_TEST_SUITE_P(SharedFolders, ColleagueSharing, ::testing::Values(mode_t(0775), mode_t(02775)),
                         [](const ::testing::TestParamInfo<mode_t> &mode) {
                             return "Mode" + QString::number(mode.param, 8).toStdString();
                         });
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
