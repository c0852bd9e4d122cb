/*
 * Runs MatterFolderSearch mostly on folder trees made in temporary directories, and checks which
 * folders it lists, in what order and with which parsed fields. A search answers with the
 * top-level folders or, when too few of them parse as matters, with the matters found one level
 * below. At scale its results are handed to MatterCandidates, which narrows them by words. The
 * remaining tests cover the texts shown for a matter or folder, worked out from paths alone, and
 * the lookup of the one folder that has a given number.
 */
#include "app/storage/MatterFolderSearch.h"

#include "Vellumcraft/JsonCoding.h"
#include "app/storage/MatterCandidates.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

using PT = ParsingPattern::PatternType;

QString matterName(int n)
{
    // The number is padded to six digits but the client's is not: 19 gives "000019 - CLIENT19 Name
    // - Estate of". Padding makes name order equal number order, which the tests of first and last
    // results rely on.
    return QStringLiteral("%1 - CLIENT%2 Name - Estate of").arg(n, 6, 10, QLatin1Char('0')).arg(n);
}

QStringList names(const QList<MatterSearchResult> &results)
{
    QStringList out;
    for (const MatterSearchResult &r : results)
        out.append(QFileInfo(r.url.toLocalFile()).fileName());
    return out;
}

int withFields(const QList<MatterSearchResult> &results)
{
    // One field is enough to count a result as parsed. The test is whether the optional holds a
    // value, so an empty string in it would count too.
    return int(std::count_if(results.begin(), results.end(), [](const MatterSearchResult &r) {
        return r.matterNumber || r.clientName || r.matterType;
    }));
}

class MatterSearchTest : public ::testing::Test
{
protected:
    QUrl root() const { return QUrl::fromLocalFile(dir.path()); }
    // A path such as "B/000010 - SMITH John - Estate of" makes the group B along with the matter.
    void folders(const QStringList &list) const
    {
        for (const QString &f : list)
            dir.mkdir(f);
    }

    // GoogleTest builds a new fixture for each test, so folders made in one are not seen by the
    // next.
    testsupport::TempDir dir;
};

TEST_F(MatterSearchTest, LooksOneLevelDownOnlyWhenFewerThanHalfAreMatters)
{
    struct Case
    {
        const char *name;
        int matters;
        int others;
        // Both trees give 10 results, so the count alone can't tell the two levels apart. At the
        // top, 5 of the 10 names parse; one level down, the 4 top matters and the 6 inside the
        // groups all do.
        int expectedCount;
        int expectedWithFields;
    };
    // Each unrecognised top-level folder holds one matter.
    const Case cases[] = {
        {"half recognised: the folders themselves", 5, 5, 10, 5},
        {"fewer than half: the matters inside the groups", 4, 6, 10, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, since folders left from the one before would change the share
        // of matters.
        testsupport::TempDir tree;
        for (int i = 0; i < c.matters; ++i)
            tree.mkdir(matterName(i));
        for (int i = 0; i < c.others; ++i)
            tree.mkdir(QStringLiteral("Group%1/%2").arg(QChar('A' + i)).arg(matterName(100 + i)));
        const auto results = MatterFolderSearch::search(QUrl::fromLocalFile(tree.path()), PT::legal);
        EXPECT_EQ(results.size(), c.expectedCount);
        EXPECT_EQ(withFields(results), c.expectedWithFields);
    }
}

TEST_F(MatterSearchTest, GroupsGiveWayToTheirMattersInGroupThenNameOrder)
{
    // Made out of order on purpose. The group decides first, so 000300 in A comes before 000002 in
    // B; within B, 000002 comes before 000010. C holds no matter and drops out.
    folders({QStringLiteral("B/000010 - SMITH John - Estate of"), QStringLiteral("B/000002 - JONES Amy - Lease"),
             QStringLiteral("A/000300 - BROWN Ted - Sale"), QStringLiteral("C/Archive")});
    const auto results = MatterFolderSearch::search(root(), PT::legal);
    EXPECT_EQ(names(results),
              (QStringList{QStringLiteral("000300 - BROWN Ted - Sale"), QStringLiteral("000002 - JONES Amy - Lease"),
                           QStringLiteral("000010 - SMITH John - Estate of")}));
    // Stops the test here if nothing was found, because first() must not be called on an empty
    // list.
    ASSERT_FALSE(results.isEmpty());
    EXPECT_EQ(results.first(),
              (MatterSearchResult{QUrl::fromLocalFile(dir.filePath(QStringLiteral("A/000300 - BROWN Ted - Sale"))),
                                  QStringLiteral("000300"), QStringLiteral("BROWN Ted"), QStringLiteral("Sale")}));
}

TEST_F(MatterSearchTest, NoMatterBelowAndTheSimplePatternListEveryTopFolderBare)
{
    folders({QStringLiteral("Admin/Forms"), QStringLiteral("Archive"), QStringLiteral("013456"),
             QStringLiteral("Zed/000001 - Z Client - Sale")});
    // A six-digit name alone is no matter, and the group Zed holds one: legal goes one level down.
    EXPECT_EQ(names(MatterFolderSearch::search(root(), PT::legal)),
              QStringList{QStringLiteral("000001 - Z Client - Sale")});

    // With Zed gone no folder one level down is a matter, so the search falls back to the top
    // folders, without parsed fields.
    QDir(dir.filePath(QStringLiteral("Zed"))).removeRecursively();
    auto results = MatterFolderSearch::search(root(), PT::legal);
    EXPECT_EQ(names(results),
              (QStringList{QStringLiteral("013456"), QStringLiteral("Admin"), QStringLiteral("Archive")}));
    EXPECT_EQ(withFields(results), 0);

    // This matter would draw the legal pattern one level down; the simple pattern must still list
    // the top folders.
    dir.mkdir(QStringLiteral("Admin/000002 - Hidden Below - Sale"));
    results = MatterFolderSearch::search(root(), PT::simple);
    EXPECT_EQ(names(results),
              (QStringList{QStringLiteral("013456"), QStringLiteral("Admin"), QStringLiteral("Archive")}));
    EXPECT_EQ(withFields(results), 0);
}

TEST_F(MatterSearchTest, ListsVisibleRealFoldersInFileManagerOrder)
{
    // The names separate this order from a plain character sort: 2 comes before 10 by value,
    // "apple" before "Banana" whatever the case, and the full-width C sorts as an ordinary one.
    folders({QStringLiteral("10 b"), QStringLiteral("2 b"), QStringLiteral("apple"), QStringLiteral("Banana"),
             QStringLiteral(".hidden"), QStringLiteral("Ｃherry")});
    dir.writeFile(QStringLiteral("a file"), "x");
    // The link leads to a real folder, so a listing that followed links would show it as well as
    // "apple".
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("apple")), dir.filePath(QStringLiteral("link to apple"))));
    QStringList listed;
    for (const QUrl &url : MatterFolderSearch::listSubfolders(root()))
        listed.append(QFileInfo(url.toLocalFile()).fileName());
    EXPECT_EQ(listed, (QStringList{QStringLiteral("2 b"), QStringLiteral("10 b"), QStringLiteral("apple"),
                                   QStringLiteral("Banana"), QStringLiteral("Ｃherry")}));
    // A folder that doesn't exist gives an empty list from both calls.
    EXPECT_TRUE(
        MatterFolderSearch::listSubfolders(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing")))).isEmpty());
    EXPECT_TRUE(
        MatterFolderSearch::search(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing"))), PT::legal).isEmpty());
}

TEST(MatterSearchAtScale, FindsMattersLateInNameOrderPastFiveThousandFolders)
{
    // A search that stopped at the first 5000 folders never saw the last ones, so neither the
    // picker nor a link with a matter number could find them. The listing may be flat or grouped
    // one level down; either way every matter is listed, and the picker still shows only 50.
    constexpr int matters = 5020;
    // Makes two groups: matters 0 to 2509 go to "Group 1" and 2510 to 5019 to "Group 2". Neither
    // group alone reaches 5000 folders, only their sum.
    constexpr int perGroup = 2510;
    const QString last = matterName(matters - 1);
    struct Case
    {
        const char *name;
        bool grouped;
    } cases[] = {{"matters directly in the matters folder", false}, {"matters in groups", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Thousands of folders: in memory where possible, since removing them from a disk that
        // discards freed blocks takes many seconds.
        QTemporaryDir shm(QStringLiteral("/dev/shm/quillane-test-XXXXXX"));
        QTemporaryDir disk;
        // The first directory is invalid when it couldn't be created, as where there is no
        // /dev/shm. Both objects must outlive the searches below, since each removes its directory
        // when destroyed.
        const QString root = shm.isValid() ? shm.path() : disk.path();
        for (int i = 0; i < matters; ++i) {
            const QString group = c.grouped ? QStringLiteral("Group %1/").arg(i / perGroup + 1) : QString();
            ASSERT_TRUE(QDir(root).mkpath(group + matterName(i)));
        }
        const QUrl rootUrl = QUrl::fromLocalFile(root);

        const MatterCandidates candidates(MatterFolderSearch::search(rootUrl, PT::legal));
        // Must hold before first() and last() are called, which need a list that isn't empty.
        ASSERT_EQ(candidates.size(), matters);
        EXPECT_EQ(candidates.matters().first().matterNumber, QStringLiteral("000000"));
        EXPECT_EQ(candidates.matters().last().matterNumber, QStringLiteral("005019"));

        EXPECT_EQ(names(candidates.matching({QStringLiteral("005019")}, 50)), QStringList{last}) << "by number";
        EXPECT_EQ(names(candidates.matching({QStringLiteral("client5019")}, 50)), QStringList{last}) << "by name";
        // Every name contains "Estate", so 5020 matches are cut to the first 50, numbered 000000
        // to 000049.
        const QList<MatterSearchResult> shown = candidates.matching({QStringLiteral("estate")}, 50);
        ASSERT_EQ(shown.size(), 50);
        EXPECT_EQ(shown.last().matterNumber, QStringLiteral("000049"));

        // The lookup by number has to reach the last folder too, in the flat and the grouped tree.
        const auto linked = MatterFolderSearch::uniqueMatter(QStringLiteral("005019"), rootUrl, PT::legal);
        ASSERT_TRUE(linked.has_value());
        EXPECT_EQ(linked->url.fileName(), last);
    }
}

TEST(MatterDisplayTexts, NamesOfResultsMattersAndFolders)
{
    const QUrl matter = QUrl::fromLocalFile(QStringLiteral("/m/013456 - SMITH John - Estate of"));
    EXPECT_EQ((MatterSearchResult{matter, QStringLiteral("013456"), QStringLiteral("SMITH John"),
                                  QStringLiteral("Estate of")})
                  .displayName(),
              QStringLiteral("013456 \u2013 SMITH John \u2013 Estate of"));
    // The blank number and the absent client are left out with their dashes, and the type is
    // trimmed.
    EXPECT_EQ((MatterSearchResult{matter, QStringLiteral(" "), std::nullopt, QStringLiteral("\tLease ")}).displayName(),
              QStringLiteral("Lease"));
    // With no parsed part to show, the folder's own name stands in.
    EXPECT_EQ((MatterSearchResult{matter, std::nullopt, std::nullopt, std::nullopt}).displayName(),
              QStringLiteral("013456 - SMITH John - Estate of"));

    // The type, "Estate of", is not part of this shorter name.
    EXPECT_EQ(MatterFolderSearch::matterDisplayName(matter, PT::legal), QStringLiteral("013456 \u2013 SMITH John"));
    EXPECT_EQ(MatterFolderSearch::folderDisplayName(matter, PT::legal), QStringLiteral("013456 \u2013 SMITH John"));
    EXPECT_EQ(MatterFolderSearch::folderDisplayName(
                  QUrl::fromLocalFile(matter.path() + QStringLiteral("/Correspondence")), PT::legal),
              QStringLiteral("013456 \u2013 SMITH John \u203A Correspondence"));
    // Neither Forms nor its parent Admin parses as a matter, so the folder's name stands alone.
    EXPECT_EQ(MatterFolderSearch::folderDisplayName(QUrl::fromLocalFile(QStringLiteral("/m/Admin/Forms")), PT::legal),
              QStringLiteral("Forms"));
    EXPECT_EQ(MatterFolderSearch::folderDisplayName(matter, PT::simple),
              QStringLiteral("013456 - SMITH John - Estate of"));

    EXPECT_EQ(joinedNonEmptyParts({QStringLiteral(" a "), std::nullopt, QStringLiteral("\t"), QStringLiteral("b")}),
              QStringLiteral("a \u2013 b"));
    // When no part is left the result holds no value, rather than an empty text.
    EXPECT_FALSE(joinedNonEmptyParts({std::nullopt, QStringLiteral("  ")}));
}

TEST(UniqueMatter, OneFolderWithTheNumber)
{
    testsupport::TempDir dir;
    const QString matters = dir.mkdir("Matters");
    dir.mkdir("Matters/013456 - SMITH John - Estate of");
    dir.mkdir("Matters/013457 - JONES Ann - Conveyance");
    dir.mkdir("Matters/013458 - BROWN Bob - Will");
    dir.mkdir("Matters/013458 - BROWN Bob - Estate");
    const QUrl root = QUrl::fromLocalFile(matters);
    const auto legal = ParsingPattern::PatternType::legal;

    // White space around the number, here a space and a line break, doesn't matter.
    const auto found = MatterFolderSearch::uniqueMatter(" 013456\n", root, legal);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->url.fileName(), "013456 - SMITH John - Estate of");
    EXPECT_EQ(found->clientName, QString("SMITH John"));

    // None of these picks out one folder: 013458 belongs to two, 999999 to none, the third is
    // blank, and 01345 is only the beginning of a number.
    for (const QString &text : {QString("013458"), QString("999999"), QString(" \t"), QString("01345")})
        EXPECT_FALSE(MatterFolderSearch::uniqueMatter(text, root, legal)) << qPrintable(text);
    EXPECT_FALSE(MatterFolderSearch::uniqueMatter("013456", QUrl::fromLocalFile(dir.path() + "/none"), legal));
}

TEST(UniqueMatter, LettersInTheNumberMatchInAnyCase)
{
    testsupport::TempDir dir;
    const QString matters = dir.mkdir("Matters");
    dir.mkdir("Matters/AB12C - LEE Kim - Lease");
    dir.mkdir("Matters/XY99 - WU Li - Audit");
    const auto found = MatterFolderSearch::uniqueMatter("ab12c", QUrl::fromLocalFile(matters),
                                                        ParsingPattern::PatternType::generic);
    ASSERT_TRUE(found.has_value());
    // The result keeps the folder's spelling, not the one asked for.
    EXPECT_EQ(found->matterNumber, QString("AB12C"));
}

} // namespace
