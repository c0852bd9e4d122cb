#include "platform/core/PreferenceFileStore.h"
#include "platform/core/AppGroupStore.h"
#include "tests/support/fakes/FakeClock.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillane;

namespace {

TEST(PreferenceFileStore, MakesAPrivateFolderAndFile)
{
    testsupport::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("quillane"));
    PreferenceFileStore store(folder, QStringLiteral("app"));
    store.setString(QStringLiteral("grantedMattersFolderPath"), QStringLiteral("/home/jo/Clients"));

    EXPECT_EQ(testsupport::permissionBits(folder), 0700);
    EXPECT_EQ(testsupport::permissionBits(store.filePath()), 0600);
}

TEST(PreferenceFileStore, DamagedFileKeepsWhatReadsAndIsLeftAloneUntilAWrite)
{
    struct Case
    {
        const char *name;
        QByteArray contents;
        PreferenceMap readable;
    };
    const PreferenceMap none;
    const Case cases[] = {
        {"empty", "", none},
        {"not JSON", "firmName = Acme", none},
        {"truncated", R"({"firmName":{"string":"Acme"},"billingUnitMinutes":{"integ)", none},
        {"a list, not an object", R"([1,2,3])", none},
        {"values of the wrong shape",
         R"({"firmName":{"string":"Acme"},"a":{"integer":"6"},"b":7,"c":{"string":1,"bool":true},)"
         R"("d":{"data":"***"},"e":{"integer":1.5},"f":{"real":2},"g":{"bool":false}})",
         {{QStringLiteral("firmName"), QStringLiteral("Acme")},
          {QStringLiteral("f"), 2.0},
          {QStringLiteral("g"), false}}},
    };
    auto readFile = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString folder = dir.filePath(QStringLiteral("quillane"));
        const QString path = dir.writeFile(QStringLiteral("quillane/app.json"), c.contents);
        {
            PreferenceFileStore store(folder, QStringLiteral("app"));
            EXPECT_EQ(store.storedValues(), c.readable);
            // Neither fallbacks nor writes of what is already stored touch the file.
            store.registerDefaults({{QStringLiteral("x"), true}});
            for (auto it = c.readable.constBegin(); it != c.readable.constEnd(); ++it)
                store.setValue(it.key(), it.value());
        }
        EXPECT_EQ(readFile(path), c.contents);

        // A real change rewrites the file, keeping the good values.
        PreferenceFileStore(folder, QStringLiteral("app")).setInteger(QStringLiteral("billingUnitMinutes"), 15);
        PreferenceMap expected = c.readable;
        expected.insert(QStringLiteral("billingUnitMinutes"), qint64(15));
        EXPECT_EQ(PreferenceFileStore(folder, QStringLiteral("app")).storedValues(), expected);
    }
    // What could not be read stays in the file for whichever version wrote it.
    testsupport::TempDir dir;
    const QString path = dir.writeFile(QStringLiteral("quillane/app.json"), R"({"future":{"date":"2030"}})");
    PreferenceFileStore(dir.filePath(QStringLiteral("quillane")), QStringLiteral("app"))
        .setBool(QStringLiteral("a"), true);
    EXPECT_TRUE(readFile(path).contains("2030"));
}

// Recent notes, recent folders and the bookmark share the file with the settings: a file that
// could not be read whole is set aside before the first write, never written over.
TEST(PreferenceFileStore, AFileThatCouldNotBeReadIsSetAsideBeforeTheFirstWrite)
{
    testsupport::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("quillane"));
    const QByteArray damaged = R"({"firmName":{"string":"Acme"},"recentNotes":{"data":"W3sibm)";
    const QString path = dir.writeFile(QStringLiteral("quillane/app.json"), damaged);
    FakeClock clock(QDateTime(QDate(2026, 1, 8), QTime(14, 30, 5), Qt::UTC));
    {
        PreferenceFileStore store(folder, QStringLiteral("app"), clock);
        store.setString(QStringLiteral("authorName"), QStringLiteral("Jo"));
        EXPECT_FALSE(store.isDamaged());
        store.setString(QStringLiteral("firmName"), QStringLiteral("Acme Legal"));
    }
    QFile aside(path + QStringLiteral(".unreadable-20260108-143005"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);
    EXPECT_EQ(PreferenceFileStore(folder, QStringLiteral("app")).storedValues(),
              (PreferenceMap{{QStringLiteral("authorName"), QStringLiteral("Jo")},
                             {QStringLiteral("firmName"), QStringLiteral("Acme Legal")}}));
    // Only the first write sets a file aside; a second damaged file gets a name of its own.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("app.json.unreadable-*")}).size(), 1);
    dir.writeFile(QStringLiteral("quillane/app.json"), "{");
    PreferenceFileStore(folder, QStringLiteral("app"), clock).setBool(QStringLiteral("a"), true);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("app.json.unreadable-*")}).size(), 2);
}

// The file is read at start and again before every write: one far longer than the application ever
// writes (made elsewhere) is read no further than the bound. It counts as damaged: nothing of it is
// used, and it is set aside whole before the first write.
TEST(PreferenceFileStore, AFileLongerThanTheBoundIsNotReadPastIt)
{
    testsupport::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("quillane"));
    const QByteArray huge = R"({"firmName":{"string":"Acme"},"recentNotes":{"data":")"
                            + QByteArray(PreferenceFile::maxFileBytes, 'A') + R"("}})";
    const QString path = dir.writeFile(QStringLiteral("quillane/app.json"), huge);
    FakeClock clock(QDateTime(QDate(2026, 1, 8), QTime(14, 30, 5), Qt::UTC));
    {
        PreferenceFileStore store(folder, QStringLiteral("app"), clock);
        EXPECT_TRUE(store.isDamaged());
        EXPECT_TRUE(store.storedValues().isEmpty());
        store.setString(QStringLiteral("authorName"), QStringLiteral("Jo"));
    }
    EXPECT_EQ(QFileInfo(path + QStringLiteral(".unreadable-20260108-143005")).size(), huge.size());
    EXPECT_EQ(PreferenceFileStore(folder, QStringLiteral("app")).storedValues(),
              (PreferenceMap{{QStringLiteral("authorName"), QStringLiteral("Jo")}}));
}

// Settings name the user's clients' folders: a folder that already existed with a wide mode is
// tightened when the application opens it.
TEST(PreferenceFileStore, OurFoldersAreMadePrivateWhenOpened)
{
    const QString folder = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("quillane"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    auto store = PreferenceFileStore::openApplicationDomain();
    EXPECT_EQ(testsupport::permissionBits(folder), 0700);

    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
    EXPECT_NE(AppGroupStore::openShared(), nullptr);
    EXPECT_EQ(testsupport::permissionBits(folder), 0700);
}

// Two launches of the application each write keys of their own: every write re-reads the file
// under the lock, so neither erases the other's keys with the copy it read at start.
TEST(PreferenceFileStore, TwoProcessesWritingDifferentKeysLoseNothing)
{
    testsupport::TempDir dir;
    constexpr int perProcess = 100;
    auto writeKeys = [&](PreferenceFileStore &store, const QString &prefix) {
        for (int i = 0; i < perProcess; ++i)
            store.setInteger(prefix + QString::number(i), i);
    };
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PreferenceFileStore store(dir.path(), QStringLiteral("app"));
        char byte = 1;
        // Both stores have read the (empty) file before either writes.
        if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1)
            _exit(2);
        writeKeys(store, QStringLiteral("child"));
        _exit(0);
    }
    PreferenceFileStore store(dir.path(), QStringLiteral("app"));
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    writeKeys(store, QStringLiteral("parent"));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);

    const PreferenceMap stored = PreferenceFileStore(dir.path(), QStringLiteral("app")).storedValues();
    EXPECT_EQ(stored.size(), 2 * perProcess);
    for (int i = 0; i < perProcess; ++i) {
        EXPECT_EQ(stored.value(QStringLiteral("parent") + QString::number(i)), PreferenceValue(qint64(i)));
        EXPECT_EQ(stored.value(QStringLiteral("child") + QString::number(i)), PreferenceValue(qint64(i)));
    }
}

} // namespace
