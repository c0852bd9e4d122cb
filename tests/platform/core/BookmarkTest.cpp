/*
 * Checks how a bookmark made from a path finds its item again after renames, deletions and
 * replacements, and when it must be refused. Several tests decode the bookmark's JSON, change one
 * field and resolve the result, to reach states that are hard to bring about on a real disk. A
 * result carries the path found and a stale flag, set when the item was found under another name
 * or replaced by another one.
 */
#include "platform/core/Bookmark.h"
#include "LogCapture.h"
#include "app/storage/BookmarkStore.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(Bookmark, FollowsARenameWithinTheFolderAndAReplacementInPlace)
{
    testsupport::TempDir dir;
    const QString file = dir.writeFile(QStringLiteral("note.pdf"), "one");
    const auto data = Bookmark::make(file);
    ASSERT_TRUE(data);

    auto resolved = Bookmark::resolve(*data);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, file);
    EXPECT_FALSE(resolved->stale);

    ASSERT_TRUE(QFile::rename(file, dir.filePath(QStringLiteral("renamed.pdf"))));
    // Now the old name and the old item lead to different files, which shows which of the two is
    // tried first.
    dir.writeFile(QStringLiteral("note.pdf"), "an unrelated newcomer");
    resolved = Bookmark::resolve(*data);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, dir.filePath(QStringLiteral("renamed.pdf"))) << "the item itself wins over its old name";
    EXPECT_TRUE(resolved->stale);

    // With the item itself gone, only the name is left to go by, and the newcomer written above
    // still has it.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("renamed.pdf"))));
    resolved = Bookmark::resolve(*data);
    ASSERT_TRUE(resolved) << "a note saved again under its name is still the note";
    EXPECT_EQ(resolved->path, file);
    // The path is the same as at first, but the file there is not the one bookmarked, so the
    // bookmark is still stale.
    EXPECT_TRUE(resolved->stale);

    ASSERT_TRUE(QFile::remove(file));
    dir.mkdir(QStringLiteral("note.pdf"));
    EXPECT_FALSE(Bookmark::resolve(*data)) << "a folder does not stand in for a file";

    QString error;
    EXPECT_FALSE(Bookmark::make(dir.filePath(QStringLiteral("missing")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(Bookmark::make(QStringLiteral("relative/path")));
    // Nothing at all, text that is not JSON, and well-formed JSON whose path is relative.
    for (const QByteArray &junk : {QByteArray(), QByteArray("garbage"), QByteArray("{\"v\":1,\"path\":\"x\"}")})
        EXPECT_FALSE(Bookmark::resolve(junk)) << junk.constData();
}

// A path cannot hold a NUL: system calls would see only the part before it, so a bookmark whose
// path holds one is damaged, whatever that part names.
TEST(Bookmark, APathHoldingANulIsDamaged)
{
    testsupport::TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("Clients"));
    const auto data = Bookmark::make(folder);
    ASSERT_TRUE(data);
    EXPECT_FALSE(Bookmark::make(folder + QChar(0) + QStringLiteral("/elsewhere")));
    for (const QString &path :
         {folder + QChar(0), folder + QChar(0) + QStringLiteral("/../other"), QString(QChar(0))}) {
        // Each round starts from the good bookmark and changes only its path, so the refusal can
        // come from nothing else.
        QJsonObject o = QJsonDocument::fromJson(*data).object();
        o.insert(QStringLiteral("path"), path);
        LogCapture log;
        EXPECT_FALSE(Bookmark::resolve(QJsonDocument(o).toJson())) << qPrintable(path.toUtf8().toPercentEncoding());
        EXPECT_TRUE(log.contains(QStringLiteral("damaged bookmark")));
    }

    FakePreferenceStore store;
    QJsonObject o = QJsonDocument::fromJson(*data).object();
    o.insert(QStringLiteral("path"), folder + QChar(0));
    // The same damage met through the app's own store: the folder is there and the file URL lies
    // within it, yet access must not start from a damaged root bookmark.
    store.setData(QStringLiteral("mattersRootBookmark"), QJsonDocument(o).toJson());
    BookmarkStore bookmarks(store);
    EXPECT_FALSE(bookmarks.startAccessing(QUrl::fromLocalFile(folder + QStringLiteral("/013456")), folder));
}

// A deleted file's inode number is handed to the next new file; that newcomer must not pass for
// the deleted note renamed, or amending the note would replace an unrelated one.
TEST(Bookmark, AReusedInodeNumberIsNotTheSameItem)
{
    testsupport::TempDir dir;
    const QString newcomer = dir.writeFile(QStringLiteral("2026-01-08 04 Other note.pdf"), "other");
    const auto data = Bookmark::make(newcomer);
    ASSERT_TRUE(data);
    QJsonObject o = QJsonDocument::fromJson(*data).object();
    // Without a creation time in the bookmark there is nothing here to tell a reused inode number
    // by.
    if (!o.contains(QStringLiteral("born")))
        GTEST_SKIP() << "this volume keeps no creation times";

    // The bookmark of a deleted note whose inode number the newcomer now has.
    o.insert(QStringLiteral("path"), dir.filePath(QStringLiteral("2026-01-08 03 Deleted note.pdf")));
    // A copy taken before the creation time is changed: it differs from the real bookmark only in
    // a path where no file exists.
    const QJsonObject renamed = o;
    // The time is kept as text and read as a whole number. One less makes the bookmarked item
    // older than the newcomer, though the inode number is the same; as the path leads nowhere
    // either, nothing may be found.
    o.insert(QStringLiteral("born"), QString::number(o.value(QStringLiteral("born")).toString().toLongLong() - 1));
    EXPECT_FALSE(Bookmark::resolve(QJsonDocument(o).toJson()));

    const auto followed = Bookmark::resolve(QJsonDocument(renamed).toJson());
    ASSERT_TRUE(followed) << "the same item under another name is still followed";
    EXPECT_EQ(followed->path, newcomer);
    EXPECT_TRUE(followed->stale);
}

} // namespace
