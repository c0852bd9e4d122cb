#include "tests/app/storage/SaverFixtures.h"
#include "tests/support/TestSupport.h"

#include "tests/support/fakes/FakeFileSystem.h"

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

#include <cerrno>
#include <latch>
#include <thread>

using namespace quillane;
using namespace saverfixtures;

namespace {

// Every file-system call of an amending save fails in turn, once. Whatever the step, the folder
// ends as it was or with the new note whole, and the amended note is never lost.
TEST(SaverReliability, EveryStepFailingOnceLosesNothing)
{
    struct Scenario
    {
        const char *name;
        OutputFormat before, after;
        QString newDescription;
    };
    const QList<Scenario> scenarios = {
        {"same names, replaced in place", OutputFormat::both, OutputFormat::both, QStringLiteral("Call with agent")},
        {"renamed, old files set aside after the move", OutputFormat::both, OutputFormat::both,
         QStringLiteral("Call with the agent")},
        {"both amended as pdf", OutputFormat::both, OutputFormat::pdf, QStringLiteral("Call with agent")},
    };
    const QByteArray newBody = "Amended body that must arrive whole.";

    for (const Scenario &sc : scenarios) {
        SCOPED_TRACE(sc.name);
        int steps = -1;
        int failures = 0;
        for (int failing = -1; failing < steps || steps < 0; ++failing) {
            SCOPED_TRACE(failing);
            testsupport::TempDir tmp;
            const QString folder = tmp.mkdir(QStringLiteral("Matter"));
            RecordingRoles roles;
            FileNoteManager plain = makeManager(roles);
            const SaveResult first = plain.save({.note = makeNote(folder),
                                                 .outputFormat = sc.before,
                                                 .documentSettings = documentSettings(),
                                                 .saveFolder = QUrl::fromLocalFile(folder)});
            ASSERT_TRUE(first.ok());
            tmp.writeFile(QStringLiteral("Matter/2026-01-08 02 Unrelated.pdf"), "unrelated");
            const auto before = folderContents(folder);
            const ExistingNoteReplacement existing{first.value(), sc.before};
            const QSet<QString> oldNames{
                first.value().fileName(),
                QString(first.value().fileName()).replace(QStringLiteral(".pdf"), QStringLiteral(".md"))};

            FakeFileSystem fs;
            if (failing >= 0)
                fs.failCall(failing, FileError::posix(EIO));
            FileNoteManager manager = makeManager(roles, fs);
            const SaveResult r = manager.save(
                {.note = makeNote(folder, sc.newDescription, QString::fromLatin1(newBody)),
                 .outputFormat = sc.after,
                 .documentSettings = documentSettings(),
                 .saveFolder = QUrl::fromLocalFile(folder),
                 .replacement = existing});
            if (failing < 0) {
                ASSERT_TRUE(r.ok()) << "the reference save must succeed";
                steps = fs.callCount();
                continue;
            }

            // A staging folder a step of clearing could not clear may stay, hidden, for the next
            // rescue, which clears it. Only an empty one may stay after that: once its journal is
            // gone nothing proves it a save's, and it is not touched again.
            if (!hiddenEntries(folder).isEmpty())
                FileNoteManager::rescueUnfinishedSaves({QUrl::fromLocalFile(folder)}, FileSystem::real(),
                                                       std::chrono::milliseconds(0));
            for (const QString &left : hiddenEntries(folder)) {
                EXPECT_TRUE(QDir(QDir(folder).filePath(left))
                                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                    << "staging folder left behind with something in it";
                // Left where removing it failed, or where the look that tells that its name still
                // leads to the folder emptied failed: it is never removed by a name alone.
                const FileOp op = fs.calls().at(failing).op;
                EXPECT_TRUE(op == FileOp::RemoveFolder || op == FileOp::Stat) << "left after step " << int(op);
            }
            const auto after = folderContents(folder);
            if (!r.ok()) {
                ++failures;
                EXPECT_EQ(after, before) << "a failed save must leave the folder as it was";
                continue;
            }
            // Saved: the new files are whole; nothing else was touched, and of the amended note's
            // old files only those the new ones replace may be gone.
            const QString primary = r.value().fileName();
            ASSERT_TRUE(after.contains(primary));
            EXPECT_TRUE(after.value(primary).contains(newBody));
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                if (!oldNames.contains(it.key())) {
                    EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
                }
            }
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                const bool isOld = before.contains(it.key()) && before.value(it.key()) == it.value();
                EXPECT_TRUE(isOld || it.value().contains(newBody)) << "unexpected file " << it.key().toStdString();
            }
        }
        EXPECT_GT(steps, 15) << "the save should pass through many steps";
        EXPECT_GT(failures, 5) << "injected failures should fail some saves";
    }
}

// Eight notes for one day saved into one folder at the same moment: all saved, none overwritten.
TEST(SaverReliability, EightConcurrentSavesGetDistinctNumbers)
{
    constexpr int threads = 8;
    testsupport::TempDir tmp;
    const QString folder = tmp.mkdir(QStringLiteral("Matter"));
    RecordingRoles roles;
    std::latch start(threads);
    QList<std::optional<SaveResult>> results(threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            FileNoteManager manager = makeManager(roles);
            const FileNote note = makeNote(folder, QStringLiteral("Same description"),
                                           QStringLiteral("Body of note %1").arg(i));
            start.arrive_and_wait();
            results[i] = manager.save({.note = note,
                                       .outputFormat = OutputFormat::both,
                                       .documentSettings = documentSettings(),
                                       .saveFolder = QUrl::fromLocalFile(folder)});
        });
    }
    for (auto &w : workers)
        w.join();

    QSet<QString> names;
    for (int i = 0; i < threads; ++i) {
        ASSERT_TRUE(results[i]->ok()) << results[i]->error().errorDescription().toStdString();
        const QString path = results[i]->value().toLocalFile();
        EXPECT_TRUE(readFile(path).contains(QStringLiteral("Body of note %1").arg(i).toUtf8()));
        names.insert(results[i]->value().fileName());
    }
    EXPECT_EQ(names.size(), threads);
    const auto contents = folderContents(folder);
    EXPECT_EQ(contents.size(), 2 * threads);
    for (int n = 1; n <= threads; ++n)
        EXPECT_TRUE(contents.contains(QStringLiteral("2026-01-08 %1 Telephone Attendance - Same description.md")
                                          .arg(n, 2, 10, QLatin1Char('0'))));
    EXPECT_TRUE(hiddenEntries(folder).isEmpty());
}

} // namespace
