/*
 * Checks the list of recent matter folders kept in a preference store: its order, its limit, how
 * it is stored, what damaged data gives, and use from several threads. The store is a fake passed
 * to each call.
 */
#include "app/storage/RecentMatterFolders.h"

#include "Vellumcraft/JsonCoding.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <thread>

using namespace quillane;

namespace {

TEST(RecentMatterFoldersTest, NewestFirstOnceEachAtMostEight)
{
    FakePreferenceStore defaults;
    EXPECT_TRUE(RecentMatterFolders::load(defaults).isEmpty());
    for (int i = 1; i <= 9; ++i)
        RecentMatterFolders::remember(QUrl::fromLocalFile(QStringLiteral("/m/%1").arg(i)), defaults);
    // Cleans to /m/5, which is already listed, so it moves to the front instead of being added.
    // The ninth folder had already pushed out /m/1.
    RecentMatterFolders::remember(QUrl::fromLocalFile(QStringLiteral("/m/x/../5/")), defaults);

    QStringList paths;
    for (const QUrl &url : RecentMatterFolders::load(defaults))
        paths.append(url.toLocalFile());
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/m/5"), QStringLiteral("/m/9"), QStringLiteral("/m/8"),
                                  QStringLiteral("/m/7"), QStringLiteral("/m/6"), QStringLiteral("/m/4"),
                                  QStringLiteral("/m/3"), QStringLiteral("/m/2")}));
    EXPECT_EQ(defaults.data(QStringLiteral("recentMatterFolders")), json::encode(QJsonArray::fromStringList(paths)));

    // Not JSON, an array without strings, and an object: each reads as an empty list.
    for (const QByteArray &junk : {QByteArray("nope"), QByteArray("[1,2]"), QByteArray("{\"a\":\"b\"}")}) {
        defaults.setData(QStringLiteral("recentMatterFolders"), junk);
        EXPECT_TRUE(RecentMatterFolders::load(defaults).isEmpty()) << junk.constData();
    }
    defaults.setString(QStringLiteral("recentMatterFolders"), QStringLiteral("[\"/m/1\"]"));
    EXPECT_TRUE(RecentMatterFolders::load(defaults).isEmpty()) << "text is not data";
}

TEST(RecentMatterFoldersTest, RememberingFromManyThreadsLosesNothing)
{
    // Eight threads match the limit of eight: one more would push a folder out, and fewer than
    // eight left means an update was lost.
    FakePreferenceStore defaults;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&defaults, t] {
            RecentMatterFolders::remember(QUrl::fromLocalFile(QStringLiteral("/m/%1").arg(t)), defaults);
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(RecentMatterFolders::load(defaults).size(), 8);
}

} // namespace
