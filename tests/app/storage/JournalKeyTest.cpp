/*
 * Checks the key that seals a journal: how load makes it, reads it back or replaces it on disk,
 * and what digest and verifies bind it to. Each test works in its own temporary folder, and a key
 * counts as the same one if it verifies a digest made earlier. The later tests put damaged files,
 * links and a folder in the key's way, then let several threads load a key that doesn't exist yet.
 */
#include "app/storage/JournalKey.h"
#include "tests/app/storage/SaverFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quillane;
using saverfixtures::readFile;

namespace {

// No test creates this folder; it enters the digest as text.
const QString folder = QStringLiteral("/m/013456 - SMITH John");
const QString staging = QStringLiteral(".quillane-staging-a1b2c3");
const QByteArray journal = R"({"placements":[]})";

// The quillane folder isn't created here, so the first load has to make it along with the key.
QString keyIn(const testsupport::TempDir &dir)
{
    return dir.filePath(QStringLiteral("quillane/journal.key"));
}

// Made once, private to the user, and read back as it was; its digest changes with each thing it
// is bound to.
TEST(JournalKey, IsMadeOnceForTheUserAloneAndBindsTheJournalToItsPlace)
{
    testsupport::TempDir dir;
    const QString path = keyIn(dir);
    const auto made = JournalKey::load(path);
    ASSERT_TRUE(made);
    EXPECT_EQ(testsupport::permissionBits(path), 0600);
    EXPECT_EQ(testsupport::permissionBits(QFileInfo(path).path()), 0700);
    EXPECT_EQ(QFileInfo(path).size(), JournalKey::size);

    const QByteArray digest = made->digest(folder, staging, journal);
    const auto read = JournalKey::load(path);
    ASSERT_TRUE(read);
    // Passes only if the second load read the stored key instead of making another. Each check
    // after it changes a single input; the added space matters because the digest covers the
    // journal's bytes, not its JSON meaning.
    EXPECT_TRUE(read->verifies(folder, staging, journal, digest));
    EXPECT_FALSE(read->verifies(folder + QStringLiteral(" 2"), staging, journal, digest));
    EXPECT_FALSE(read->verifies(folder, staging + QStringLiteral("x"), journal, digest));
    EXPECT_FALSE(read->verifies(folder, staging, journal + ' ', digest));
    // A shortened digest must not pass as a matching prefix.
    EXPECT_FALSE(read->verifies(folder, staging, journal, digest.chopped(1)));
    EXPECT_FALSE(read->verifies(folder, staging, journal, QByteArray()));
    // Where the folder ends and the name begins is part of what is bound.
    EXPECT_NE(made->digest(QStringLiteral("/m/a"), QStringLiteral("bc"), journal),
              made->digest(QStringLiteral("/m/ab"), QStringLiteral("c"), journal));

    testsupport::TempDir otherUser;
    const auto other = JournalKey::load(keyIn(otherUser));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->verifies(folder, staging, journal, digest));
}

// A key that is not as it was made is made anew, private again, and whatever stood in its place is
// not followed: a link's target stays as it was. What can't be replaced gives no key.
TEST(JournalKey, ADamagedKeyIsMadeAnewWithoutFollowingAnything)
{
    struct Case
    {
        const char *name;
        std::function<void(const testsupport::TempDir &, const QString &)> damage;
        bool keyMade;
    };
    const QList<Case> cases = {
        {"cut short", [](const testsupport::TempDir &, const QString &path) { QFile::resize(path, 16); }, true},
        {"readable by others",
         [](const testsupport::TempDir &, const QString &path) { ::chmod(QFile::encodeName(path).constData(), 0644); },
         true},
        {"a link to a file of the user's",
         [](const testsupport::TempDir &dir, const QString &path) {
             // The key has to go first, since QFile::link doesn't replace an existing file.
             QFile::remove(path);
             // The target has the right size and, after the chmod, the right mode, so a check that
             // followed the link would accept it as a key.
             QFile::link(dir.writeFile(QStringLiteral("elsewhere"), QByteArray(JournalKey::size, 'k')), path);
             ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("elsewhere"))).constData(), 0600);
         },
         true},
        {"a FIFO",
         [](const testsupport::TempDir &, const QString &path) {
             // Opening a FIFO for reading normally blocks until a writer comes, so a load that
             // simply opened the path would hang here.
             QFile::remove(path);
             ::mkfifo(QFile::encodeName(path).constData(), 0600);
         },
         true},
        {"a folder",
         [](const testsupport::TempDir &, const QString &path) {
             QFile::remove(path);
             // The inner folder keeps a plain rmdir from clearing the way, and shows afterwards
             // that nothing was deleted.
             QDir().mkpath(path + QStringLiteral("/inside"));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString path = keyIn(dir);
        const auto first = JournalKey::load(path);
        ASSERT_TRUE(first);
        const QByteArray digest = first->digest(folder, staging, journal);
        c.damage(dir, path);

        const auto anew = JournalKey::load(path);
        EXPECT_EQ(anew.has_value(), c.keyMade);
        if (c.keyMade) {
            ASSERT_TRUE(anew);
            struct stat st
            {};
            // lstat looks at the path itself, so a link left in place would fail the regular file
            // check.
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(st.st_size, JournalKey::size);
            // In the "readable by others" case the bytes were intact, so this shows that the key
            // was replaced and not just given its old mode back.
            EXPECT_FALSE(anew->verifies(folder, staging, journal, digest)) << "a journal of the old key is foreign";
            EXPECT_TRUE(
                JournalKey::load(path)->verifies(folder, staging, journal, anew->digest(folder, staging, journal)));
        } else {
            EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
        }
        if (QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere")))) {
            EXPECT_EQ(readFile(dir.filePath(QStringLiteral("elsewhere"))), QByteArray(JournalKey::size, 'k'));
        }
    }
}

// A data folder that is a link is not the user's private folder: no key is kept there, and the
// folder it leads to keeps its mode.
TEST(JournalKey, NoKeyInALinkedDataFolder)
{
    testsupport::TempDir dir;
    const QString elsewhere = dir.mkdir(QStringLiteral("elsewhere"));
    ::chmod(QFile::encodeName(elsewhere).constData(), 0755);
    QFile::link(elsewhere, dir.filePath(QStringLiteral("quillane")));
    EXPECT_FALSE(JournalKey::load(keyIn(dir)));
    // Hidden entries are included so that a leftover dot file would show as well.
    EXPECT_TRUE(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // 0755 differs from the 0700 that load gives its own folder, so a mode change through the link
    // would be seen.
    EXPECT_EQ(testsupport::permissionBits(elsewhere), 0755);
}

// Saves that start together, with no key yet, all seal with the one key that ends up kept.
TEST(JournalKey, SavesStartingTogetherShareOneKey)
{
    constexpr int threads = 8;
    testsupport::TempDir dir;
    const QString path = keyIn(dir);
    // Holds each thread until all eight have arrived, so that their first loads are likely to
    // overlap.
    std::latch start(threads);
    // Sized before the threads start, so each one fills its own slot and the list never grows
    // under them.
    QList<QByteArray> digests(threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            start.arrive_and_wait();
            // A failed load leaves the slot empty, and an empty digest doesn't verify, so the
            // failure surfaces in the loop after the join.
            if (const auto key = JournalKey::load(path))
                digests[i] = key->digest(folder, staging, journal);
        });
    }
    for (auto &w : workers)
        w.join();
    const auto kept = JournalKey::load(path);
    ASSERT_TRUE(kept);
    for (const QByteArray &digest : std::as_const(digests))
        EXPECT_TRUE(kept->verifies(folder, staging, journal, digest));
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("journal.key")})
        << "no temporary key left behind";
}

} // namespace
