/*
 * Checks how a matter entity is built from a folder's name, and how matters are found by path, by
 * search words, as suggestions and for the search index. The first two tests call
 * MatterEntity::make directly. The others go through a MatterQuery made from the fixture's
 * environment, and steer it by changing the state that environment shares: the recent folders, the
 * granted matters folder and the indexing setting.
 */
#include "app/intents/MatterQuery.h"

#include "tests/app/intents/IntentFixture.h"
#include "tests/support/UnansweringShare.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(MatterEntity, TitleSubtitleAndKeywordsComeFromTheFolderName)
{
    IntentFixture f;
    const QString smith = f.makeMatter();
    const QString plain = f.makeMatter(QStringLiteral("Miscellaneous"), false);
    const QString numberOnly = f.makeMatter(QStringLiteral("013999"), false);
    struct Case
    {
        QString folder;
        QString title;
        QStringList keywords;
    };
    // A name that splits gives four keywords: number, client, type, and the folder name as it
    // stands on disk, whose separators differ from the title's dashes. A name with a single part
    // gives that one keyword, not a second copy of it.
    const Case cases[] = {
        {smith,
         QStringLiteral("013456 \u2013 SMITH John \u2013 Estate of"),
         {QStringLiteral("013456"), QStringLiteral("SMITH John"), QStringLiteral("Estate of"), IntentFixture::smith}},
        {plain, QStringLiteral("Miscellaneous"), {QStringLiteral("Miscellaneous")}},
        {numberOnly, QStringLiteral("013999"), {QStringLiteral("013999")}},
    };
    for (const Case &c : cases) {
        const MatterEntity e = MatterEntity::make(QUrl::fromLocalFile(c.folder), ParsingPattern::PatternType::legal);
        EXPECT_EQ(e.title(), c.title);
        EXPECT_EQ(e.keywords(), c.keywords);
        EXPECT_EQ(e.subtitle(), QStringLiteral("Matters"));
    }
    // The same folder yields a number under the legal pattern, so its absence here comes from the
    // pattern and not from the name.
    EXPECT_FALSE(MatterEntity::make(QUrl::fromLocalFile(smith), ParsingPattern::PatternType::simple).matterNumber);
}

// An earlier version's record of a note in a matter's subfolder belongs to the matter above, once
// given its matter folder, whether or not the matter's name reads as one.
TEST(MatterEntity, ANoteInAnUnreadSubfolderBelongsToTheMatterAbove)
{
    IntentFixture f;
    const QString smith = f.makeMatter();
    const QString practice = f.makeMatter(QStringLiteral("Practice Management"));
    struct Case
    {
        QString matter;
        std::optional<QString> number;
        std::optional<QString> type;
    };
    // "stored" marks the number kept in the record. The first folder's name yields 013456, which
    // wins over it; "Practice Management" yields no number, so the stored one survives and the
    // type stays empty.
    const Case cases[] = {
        {smith, QStringLiteral("013456"), QStringLiteral("Estate of")},
        {practice, QStringLiteral("stored"), {}},
    };
    for (const Case &c : cases) {
        RecentNote note;
        note.fileURL = QUrl::fromLocalFile(c.matter + QStringLiteral("/Correspondence/2026-01-08 01 File Note.pdf"));
        note.matterNumber = QStringLiteral("stored");
        const MatterEntity e = MatterEntity::make(note.withMatterFolder(MatterContextResolver::Configuration()),
                                                  ParsingPattern::PatternType::legal);
        EXPECT_EQ(e.id, c.matter);
        EXPECT_EQ(e.matterNumber, c.number);
        EXPECT_EQ(e.matterType, c.type);
    }
}

class MatterQueryTest : public ::testing::Test
{
protected:
    // Members are initialized in the order declared, so the fixture must come first: the matter
    // folder is made through it and the query takes its environment.
    IntentFixture f;
    QString smith = f.makeMatter();
    MatterQuery query{f.environment()};

    // Keeps order and duplicates, so the comparisons below check both.
    QStringList ids(const QList<MatterEntity> &entities)
    {
        QStringList out;
        for (const auto &e : entities)
            out.append(e.id);
        return out;
    }
};

TEST_F(MatterQueryTest, NamesOnlyFoldersInsideTheMattersFolderOrRecentOnes)
{
    // Both folders lie outside the matters folder and only the second is remembered, so the record
    // alone accounts for their different results.
    const QString outside = f.dir.mkdir(QStringLiteral("Private/020000 - DOE Jane - Will"));
    const QString recentOutside = f.dir.mkdir(QStringLiteral("Shared/030000 - ROE Ann - Lease"));
    RecentMatterFolders::remember(QUrl::fromLocalFile(recentOutside), f.store);
    const QString file = f.dir.writeFile(QStringLiteral("Matters/note.txt"), "x");
    const QString link = f.matters() + QStringLiteral("/Link to private");
    // Must succeed before going on: with no link on disk its case would still find nothing, but
    // only because the path was missing.
    ASSERT_TRUE(QFile::link(outside, link));

    struct Case
    {
        QStringList asked;
        QStringList found;
    };
    // A path that names no acceptable folder is left out of the answer without an error. A path
    // with ".." comes back as the plain folder path, and a folder asked for twice comes back
    // twice, in the order asked.
    const Case cases[] = {
        {{smith}, {smith}},
        {{smith + QStringLiteral("/Correspondence/..")}, {smith}},
        {{smith + QStringLiteral("/Gone")}, {}},
        {{file}, {}},
        {{outside}, {}},
        {{link}, {}}, // inside by its path, outside where it leads
        {{recentOutside}, {recentOutside}},
        {{QStringLiteral("Matters/") + IntentFixture::smith}, {}},
        {{recentOutside, smith, smith}, {recentOutside, smith, smith}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked.join(u',').toStdString());
        EXPECT_EQ(ids(query.entitiesFor(c.asked)), c.found);
    }

    // Without a granted matters folder the first matter has no ground left to be named, while the
    // remembered one needs none.
    f.settings.setGrantedMattersFolderPath(QString());
    EXPECT_EQ(ids(query.entitiesFor({smith, recentOutside})), QStringList{recentOutside});
}

// A matter on the local disk is named while the matters folder and another recent matter are on a
// share whose server stopped answering: only the folder asked for is looked at.
TEST_F(MatterQueryTest, ALocalMatterIsNamedWhileTheMattersFolderIsOnAQuietShare)
{
    testsupport::UnansweringShare share;
    if (!share.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share.skipReason());
    QDir(share.server()).mkpath(QStringLiteral("Matters/013999 - ROE Ann - Lease"));
    const QString local = f.dir.mkdir(QStringLiteral("Local/020000 - DOE Jane - Will"));
    RecentMatterFolders::remember(
        QUrl::fromLocalFile(share.mountPoint() + QStringLiteral("/Matters/013999 - ROE Ann - Lease")), f.store);
    RecentMatterFolders::remember(QUrl::fromLocalFile(local), f.store);
    f.settings.setGrantedMattersFolderPath(share.mountPoint() + QStringLiteral("/Matters"));
    // The share goes quiet only once its folder, the recent records and the setting are in place,
    // so the query is the only step timed against it.
    share.stopAnswering();

    QList<MatterEntity> found;
    EXPECT_LT(share.msHeldBy([&] { found = query.entitiesFor({local}); }), 1000);
    EXPECT_EQ(ids(found), QStringList{local});
}

TEST_F(MatterQueryTest, SearchAndSuggestionsAndIndexing)
{
    // A matter folder that merely exists is not suggested; it has to be remembered as recent
    // first, as happens further down.
    EXPECT_TRUE(query.suggestedEntities().isEmpty());
    // Case is ignored and the words need not be adjacent: "John" stands between them in the
    // folder's name.
    EXPECT_EQ(ids(query.entitiesMatching(QStringLiteral("smith estate"))), QStringList{smith});
    EXPECT_TRUE(query.entitiesMatching(QStringLiteral("  ")).isEmpty());

    query.reindexAll();
    EXPECT_TRUE(f.matterIndex->items().isEmpty()); // nothing suggested yet

    RecentMatterFolders::remember(QUrl::fromLocalFile(smith), f.store);
    // There is now a recent matter to index, so an empty index after both calls shows that the
    // setting holds them back.
    f.settings.setSpotlightIndexingEnabled(false);
    query.reindexAll();
    query.reindexAllEntities();
    EXPECT_TRUE(f.matterIndex->items().isEmpty());

    f.settings.setSpotlightIndexingEnabled(true);
    query.reindexAll();
    // Stops here on any other count, since first() on an empty list is not allowed.
    ASSERT_EQ(f.matterIndex->items().size(), 1);
    const SearchableItem item = f.matterIndex->items().first();
    EXPECT_EQ(item.uniqueIdentifier, smith);
    EXPECT_EQ(item.domainIdentifier, MatterQuery::domainIdentifier);
    EXPECT_EQ(item.displayName, QStringLiteral("013456 \u2013 SMITH John \u2013 Estate of"));
}

} // namespace
