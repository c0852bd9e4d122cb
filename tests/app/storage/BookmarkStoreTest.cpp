/*
 * Checks how BookmarkStore grants access to folders under a bookmarked matters root. A root must
 * be saved before an access can start; each start then returns the root's URL and adds to a count,
 * and the caller hands that URL back to stop. The bookmark itself is kept in the preference store,
 * which the tests read directly to see what was written or removed.
 */
#include "app/storage/BookmarkStore.h"

#include "LogCapture.h"
#include "platform/core/Bookmark.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace quillane;

namespace {

class BookmarkStoreTest : public ::testing::Test
{
protected:
    QUrl url(const QString &path) const { return QUrl::fromLocalFile(path); }

    // Declared first because the initialisers of the two folders below use it, and members are
    // initialised in order of declaration.
    testsupport::TempDir dir;
    QString matters = dir.mkdir(QStringLiteral("Matters"));
    QString saveFolder = dir.mkdir(QStringLiteral("Matters/013456 - SMITH John/Correspondence"));
    FakePreferenceStore defaults;
};

TEST_F(BookmarkStoreTest, OverlappingSavesShareOneAccessUntilTheLastStops)
{
    defaults.setData(QStringLiteral("securityScopedBookmarks"), QByteArray("old"));
    BookmarkStore store(defaults);
    // Constructing the store is enough to remove what was kept under this key.
    EXPECT_FALSE(defaults.contains(QStringLiteral("securityScopedBookmarks")));

    EXPECT_FALSE(store.startAccessing(url(saveFolder), matters)) << "no bookmark yet";
    ASSERT_TRUE(store.saveMattersRoot(url(matters)));
    EXPECT_FALSE(store.startAccessing(url(saveFolder), QString())) << "no matters folder set";
    // A sibling whose path merely begins with the root's text is not inside it.
    EXPECT_FALSE(store.startAccessing(url(dir.mkdir(QStringLiteral("Matters 2"))), matters));

    const auto first = store.startAccessing(url(saveFolder), matters);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, url(matters));
    // Another URL under the same root joins the access already open: the same location comes back
    // and the count rises to 2.
    EXPECT_EQ(store.startAccessing(url(matters), matters), first);
    EXPECT_EQ(store.activeAccessCount(), 2);

    // The folder that was asked for is not what was opened, so stopping it changes nothing.
    store.stopAccessing(url(saveFolder)); // not the open location
    EXPECT_EQ(store.activeAccessCount(), 2);
    store.stopAccessing(*first);
    EXPECT_EQ(store.activeAccessCount(), 1);
    store.stopAccessing(*first);
    EXPECT_EQ(store.activeAccessCount(), 0);

    store.startAccessing(url(saveFolder), matters);
    store.startAccessing(url(saveFolder), matters);
    store.stopAllAccess();
    EXPECT_EQ(store.activeAccessCount(), 0);
}

TEST_F(BookmarkStoreTest, RenewsAStaleBookmarkAndForgetsOneThatCannotBeMade)
{
    BookmarkStore store(defaults);
    ASSERT_TRUE(store.saveMattersRoot(url(matters)));
    const QString moved = dir.filePath(QStringLiteral("Clients"));
    // Renamed after the bookmark was made, so the bookmark has to find the folder under its new
    // path and be stale.
    ASSERT_TRUE(QDir().rename(matters, moved));

    const auto open = store.startAccessing(url(moved + QStringLiteral("/013456 - SMITH John")), moved);
    ASSERT_TRUE(open);
    EXPECT_EQ(*open, url(moved));
    // Resolves the stored data itself, to show that the renewed bookmark was written back and not
    // just used for this access.
    const auto renewed = Bookmark::resolve(*defaults.data(QStringLiteral("mattersRootBookmark")));
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->path, moved);
    EXPECT_FALSE(renewed->stale);
    store.stopAllAccess();

    LogCapture log;
    EXPECT_FALSE(store.saveMattersRoot(url(dir.filePath(QStringLiteral("gone")))));
    // The bookmark that worked until now goes too: a failed save does not leave the previous root
    // in place.
    EXPECT_FALSE(defaults.contains(QStringLiteral("mattersRootBookmark")));
    EXPECT_TRUE(log.contains(QStringLiteral("Couldn't bookmark the matters folder:")));
}

// Paths are compared after cleaning and by whole components: "/Clients/Matters/../Other" becomes
// "/Clients/Other" and is outside, while a trailing or doubled slash makes no difference. Letter
// case counts.
TEST(BookmarkStoreContainment, StandardisedPathsWithCase)
{
    struct Case
    {
        const char *path;
        const char *granted;
        bool inside;
    };
    const Case cases[] = {
        {"/Clients/Matters", "/Clients/Matters", true},
        {"/Clients/Matters/", "/Clients/Matters", true},
        {"/Clients/Matters/013456/Correspondence", "/Clients/Matters/", true},
        {"/Clients/Matters/../Matters/013456", "/Clients//Matters", true},
        {"/Clients/Matters 2", "/Clients/Matters", false},
        {"/Clients/matters/013456", "/Clients/Matters", false},
        {"/Clients/Matters/../Other", "/Clients/Matters", false},
        {"/Clients", "/Clients/Matters", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BookmarkStore::isInside(QString::fromLatin1(c.path), QString::fromLatin1(c.granted)), c.inside)
            << c.path << " in " << c.granted;
}

} // namespace
