/*
 * Checks how a chosen folder or file becomes a matter context: which ancestor counts as the matter
 * folder, which subfolder the note is saved in, and what is read from the folder's name. The first
 * tests hand invented paths and names to findMatterFolder and isMatterFolder, while the
 * MatterFolderOnDisk tests build real directories, because saveFolder and resolve depend on what
 * exists. The last tests start resolveAsync, whose answer must come after the call has returned,
 * on the main thread, and without occupying a thread pool that quitting waits for.
 */
#include "app/settings/MatterContextResolver.h"

#include "tests/support/TestSupport.h"
#include "tests/support/UnansweringShare.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

using namespace quillane;
using Config = MatterContextResolver::Configuration;
using PT = ParsingPattern::PatternType;

namespace {

// Accepts whatever name the generic pattern can read, so REF-001 - Project Alpha qualifies
// although it has no leading digits. The walk in the case that uses it starts in Notes, one of the
// listed subfolders.
Config generic()
{
    Config c;
    c.folderDetectionMethod = FolderDetectionMethod::anyParseable;
    c.parsingPatternType = PT::generic;
    c.subfolderNames = {QStringLiteral("Notes"), QStringLiteral("Documents"), QStringLiteral("Correspondence")};
    return c;
}

// With manual detection the start folder stands as the matter whatever it is called:
// findMatterFolder returns it unchanged, and isMatterFolder refuses even a name that the other
// methods accept.
Config manual()
{
    Config c;
    c.folderDetectionMethod = FolderDetectionMethod::manual;
    return c;
}

// The walk reads names only, so these paths need not exist.
TEST(MatterContextResolver, FindsTheMatterFolderByWalkingUp)
{
    const QString matter = QStringLiteral("/Clients/013456 - SMITH John - Estate of");
    struct Case
    {
        const char *why;
        Config config;
        QString start;
        QString expected;
    };
    // Where no ancestor qualifies, the result is the start folder, not the last folder tested. The
    // two rows with 013456 - Old put a qualifying name above home and mnt, so a walk that ran past
    // its stop would return that folder and fail. In the archive row the walk must pass 2024,
    // since a bare number does not qualify, then Archive, before it reaches the matter.
    const Case cases[] = {
        {"its Correspondence subfolder", Config(), matter + QStringLiteral("/Correspondence"), matter},
        {"the subfolder in another letter case", Config(), matter + QStringLiteral("/CORRESPONDENCE"), matter},
        {"the matter folder itself", Config(), matter, matter},
        {"a year below an archive", Config(), QStringLiteral("/Clients/013456 - SMITH John/Archive/2024"),
         QStringLiteral("/Clients/013456 - SMITH John")},
        {"no matter above: the walk stops below Users", Config(), QStringLiteral("/Users/jo/Documents/Notes"),
         QStringLiteral("/Users/jo/Documents/Notes")},
        {"the walk stops below home", Config(), QStringLiteral("/013456 - Old/home/jo/Notes"),
         QStringLiteral("/013456 - Old/home/jo/Notes")},
        {"a matter under home", Config(), QStringLiteral("/home/jo/Clients/013456 - SMITH John/Work"),
         QStringLiteral("/home/jo/Clients/013456 - SMITH John")},
        {"the walk stops below mnt", Config(), QStringLiteral("/013456 - Old/mnt/data/x"),
         QStringLiteral("/013456 - Old/mnt/data/x")},
        {"manual never walks", manual(), matter + QStringLiteral("/Correspondence"),
         matter + QStringLiteral("/Correspondence")},
        {"generic pattern through its subfolder", generic(), QStringLiteral("/Projects/REF-001 - Project Alpha/Notes"),
         QStringLiteral("/Projects/REF-001 - Project Alpha")},
        {"a trailing slash", Config(), matter + QStringLiteral("/Correspondence/"), matter},
        {"the root", Config(), QStringLiteral("/"), QStringLiteral("/")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(MatterContextResolver(c.config).findMatterFolder(c.start), c.expected);
    }
}

TEST(MatterContextResolver, TestsAtMostTenFolders)
{
    const QString matter = QStringLiteral("/Clients/013456 - SMITH John");
    QString ninth = matter; // the matter is the ninth ancestor of this folder
    // Appends level0 to level8. The start folder counts towards the ten, so with nine levels below
    // it the matter is the tenth and last folder tested.
    for (int i = 0; i < 9; ++i)
        ninth += QStringLiteral("/level%1").arg(i);
    const MatterContextResolver resolver{Config()};
    EXPECT_EQ(resolver.findMatterFolder(ninth), matter);
    // One level more makes the matter the eleventh folder, which is out of reach, so the start
    // comes back unchanged.
    const QString tenth = ninth + QStringLiteral("/deeper");
    EXPECT_EQ(resolver.findMatterFolder(tenth), tenth);
}

TEST(MatterContextResolver, JudgesFolderNames)
{
    struct Case
    {
        const char *name;
        bool numericPrefix; // under numericPrefix with the legal pattern
        bool anyParseable;  // under anyParseable with the legal pattern
    };
    // Under numericPrefix a number alone is not enough, which keeps a year folder such as 2024
    // from passing for a matter, and the two digits of 12 - Jones are too few. The method
    // anyParseable is wider: SMITH John - Estate passes without a number because its second part
    // is read as a client.
    const Case cases[] = {
        {"013456 - SMITH John - Estate of", true, true},
        {"013456 \u2013 SMITH John", true, true}, // no " - " but a client was read
        {"2024", false, true},
        {"013456", false, true},
        {"12 - Jones", false, true},
        {"Archive", false, false},
        {"SMITH John - Estate", false, true},
        {"\u0660\u0661\u0662 - Jones", false, true}, // a numeral first, but no ASCII matter number
        {"   ", false, false},
        {"", false, false},
    };
    // Left at its defaults, which the first expected column describes, so a change of the default
    // method or pattern shows up in these rows.
    Config numeric;
    Config any;
    any.folderDetectionMethod = FolderDetectionMethod::anyParseable;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatterContextResolver(numeric).isMatterFolder(QString::fromUtf8(c.name)), c.numericPrefix);
        EXPECT_EQ(MatterContextResolver(any).isMatterFolder(QString::fromUtf8(c.name)), c.anyParseable);
        EXPECT_FALSE(MatterContextResolver(manual()).isMatterFolder(QString::fromUtf8(c.name)));
    }
}

// GoogleTest builds a new fixture for each test, so each one gets its own m_dir. A test that asks
// for matter() first creates something below that folder through mkdir() or m_dir.
class MatterFolderOnDisk : public ::testing::Test
{
protected:
    QString matter() const { return m_dir.filePath(QStringLiteral("Clients/013456 - SMITH John")); }
    // Returns the path of the new folder, which the tests compare directly with the resolver's
    // save path.
    QString mkdir(const QString &below) const
    {
        return m_dir.mkdir(QStringLiteral("Clients/013456 - SMITH John/") + below);
    }
    testsupport::TempDir m_dir;
};

TEST_F(MatterFolderOnDisk, ChoosesTheSaveFolder)
{
    struct Case
    {
        const char *why;
        QStringList subfolders;
        QStringList present; // folders made below the matter folder
        QString expected;    // below the matter folder; empty for the folder itself
        // Rows that leave out the last two members get these defaults; the rows on the fallback
        // name, on saving to the root and on refused names set them.
        QString correspondence = QStringLiteral("Correspondence");
        SubfolderMode mode = SubfolderMode::searchSubfolders;
    };
    const QStringList medical{QStringLiteral("Records"), QStringLiteral("Notes"), QStringLiteral("Correspondence")};
    // The order of the list decides: with Notes and Correspondence both present, Notes wins
    // because it stands earlier in medical. A name is tried in every letter case before the next
    // name gets its turn, so records is chosen ahead of an exactly spelled Notes. In the last row
    // a/b and x do exist on disk, so those names must be refused for their form and not for want
    // of a folder.
    const Case cases[] = {
        {"the first listed one that exists",
         medical,
         {QStringLiteral("Correspondence"), QStringLiteral("Notes")},
         QStringLiteral("Notes")},
        {"none exists", medical, {QStringLiteral("Archive")}, QString()},
        {"save to root",
         medical,
         {QStringLiteral("Notes")},
         QString(),
         QStringLiteral("Correspondence"),
         SubfolderMode::saveToRoot},
        {"an empty list uses the correspondence name",
         {},
         {QStringLiteral("Letters")},
         QStringLiteral("Letters"),
         QStringLiteral("Letters")},
        {"another letter case on disk",
         {QStringLiteral("Correspondence")},
         {QStringLiteral("correspondence")},
         QStringLiteral("correspondence")},
        {"exact spelling first, then case for the same name",
         medical,
         {QStringLiteral("records"), QStringLiteral("Notes")},
         QStringLiteral("records")},
        {"names that leave the matter are ignored",
         {QStringLiteral(".."), QStringLiteral("../013999 - OTHER Client"), QStringLiteral("a/b"), QString(),
          QStringLiteral("."), QStringLiteral("x") + QChar(u'\0')},
         {QStringLiteral("a/b"), QStringLiteral("x")},
         QString(),
         QStringLiteral("..")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A new directory for each row, instead of the fixture's m_dir, so that a subfolder made
        // for one row cannot be found by the next.
        testsupport::TempDir dir;
        const QString root = dir.mkdir(QStringLiteral("Clients/013456 - SMITH John"));
        // Makes the name ../013999 - OTHER Client lead to a real folder; otherwise that name would
        // be passed over merely because nothing is there.
        dir.mkdir(QStringLiteral("Clients/013999 - OTHER Client"));
        for (const QString &p : c.present)
            dir.mkdir(QStringLiteral("Clients/013456 - SMITH John/") + p);
        Config config;
        config.subfolderNames = c.subfolders;
        config.correspondenceFolderName = c.correspondence;
        config.subfolderMode = c.mode;
        // An empty expectation means the matter folder itself; joining it like the others would
        // leave a trailing slash that does not equal root.
        const QString expected = c.expected.isEmpty() ? root : root + QLatin1Char('/') + c.expected;
        EXPECT_EQ(MatterContextResolver(config).saveFolder(root), expected);
    }
}

TEST_F(MatterFolderOnDisk, AFileInTheWayIsPassedOver)
{
    // The name matches exactly but belongs to a regular file, so a check for mere existence would
    // return a path no note can be saved in.
    m_dir.writeFile(QStringLiteral("Clients/013456 - SMITH John/Correspondence"), "not a folder");
    EXPECT_EQ(MatterContextResolver(Config()).saveFolder(matter()), matter());
}

// A "Correspondence" that is a link into another client's matter would file the note there.
TEST_F(MatterFolderOnDisk, ASubfolderThatLeadsOutOfTheMatterIsNotUsed)
{
    // The target is a real directory, so a resolver that simply followed the link would find a
    // usable folder and file the note under the wrong client.
    const QString otherMatter = m_dir.mkdir(QStringLiteral("Clients/013999 - OTHER Client/Correspondence"));
    const QString letters = mkdir(QStringLiteral("Letters"));
    struct Case
    {
        const char *why;
        QString linkName;
        QString linkTarget;
        QStringList subfolders;
        QString expected;
    };
    // A link is judged by where it leads, not by being a link. The last row's target, Letters,
    // lies inside the matter, so the link is accepted, and the path returned keeps the link's own
    // name instead of the target's.
    const QList<Case> cases = {
        {"into another matter",
         QStringLiteral("Correspondence"),
         otherMatter,
         {QStringLiteral("Correspondence")},
         matter()},
        {"in another letter case",
         QStringLiteral("correspondence"),
         otherMatter,
         {QStringLiteral("Correspondence")},
         matter()},
        {"the next name is used instead",
         QStringLiteral("Correspondence"),
         otherMatter,
         {QStringLiteral("Correspondence"), QStringLiteral("Letters")},
         letters},
        {"a link that stays inside the matter",
         QStringLiteral("Correspondence"),
         letters,
         {QStringLiteral("Correspondence")},
         matter() + QStringLiteral("/Correspondence")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString link = QDir(matter()).filePath(c.linkName);
        // The rows share one matter folder, and QFile::link fails when the name is already taken.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(c.linkTarget, link));
        Config config;
        config.subfolderNames = c.subfolders;
        EXPECT_EQ(MatterContextResolver(config).saveFolder(matter()), c.expected);
        // Deletes the link and leaves its target alone, so no row meets the link of an earlier
        // one, which might differ from its own in letter case only.
        QFile::remove(link);
    }
}

TEST_F(MatterFolderOnDisk, ResolvesFoldersAndFiles)
{
    const QString correspondence = mkdir(QStringLiteral("Correspondence"));
    const QString file = m_dir.writeFile(QStringLiteral("Clients/013456 - SMITH John/brief.pdf"), "%PDF");
    const MatterContextResolver resolver{Config()};

    // Three ways into one matter must give the same context. Starting from brief.pdf, the save
    // path is still Correspondence and not the folder the file lies in.
    for (const QString &start : {correspondence, file, matter()}) {
        SCOPED_TRACE(start.toStdString());
        const auto context = resolver.resolve(QUrl::fromLocalFile(start));
        ASSERT_TRUE(context.has_value());
        EXPECT_EQ(context->matterRootPath(), matter());
        EXPECT_EQ(context->savePath(), correspondence);
        EXPECT_EQ(context->matterNumber, QStringLiteral("013456"));
        EXPECT_EQ(context->clientName, QStringLiteral("SMITH John"));
        // The name 013456 - SMITH John has two parts, so there is no third to give a type.
        EXPECT_EQ(context->matterType, std::nullopt);
    }
    // A path that does not exist gives no context, although its parent is a real matter folder
    // that a walk up would find.
    EXPECT_FALSE(resolver.resolve(QUrl::fromLocalFile(matter() + QStringLiteral("/gone"))).has_value());
    EXPECT_FALSE(resolver.resolve(QUrl(QStringLiteral("https://example.com/013456"))).has_value());

    // Switching parsing off affects just the fields read from the name; the matter folder and the
    // save folder are found as before.
    Config off;
    off.enableMatterParsing = false;
    const auto plain = MatterContextResolver(off).resolve(QUrl::fromLocalFile(correspondence));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->matterRootPath(), matter());
    EXPECT_EQ(plain->savePath(), correspondence);
    // An optional that holds an empty string still tests as set, so this demands that the fields
    // are absent, not merely blank.
    EXPECT_FALSE(plain->matterNumber || plain->clientName || plain->matterType);
}

TEST_F(MatterFolderOnDisk, ANumberAloneStillNamesTheMatterItStartsIn)
{
    // A bare 013456 does not qualify as a matter folder, so the walk falls back to its start. The
    // number is then read from that folder's own name all the same.
    const QString start = m_dir.mkdir(QStringLiteral("Inbox/013456"));
    const auto context = MatterContextResolver(Config()).resolve(QUrl::fromLocalFile(start));
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(context->matterRootPath(), start);
    EXPECT_EQ(context->matterNumber, QStringLiteral("013456"));
    EXPECT_FALSE(context->clientName.has_value());
}

TEST_F(MatterFolderOnDisk, ResolvesInTheBackgroundAndAnswersOnceOnTheMainThread)
{
    const QString correspondence = mkdir(QStringLiteral("Correspondence"));
    struct Answer
    {
        int calls = 0;
        bool onMainThread = false;
        std::optional<MatterContext> context;
    };
    Answer found, missing;
    // The callback writes through a reference, so found and missing must outlive the calls that
    // fill them.
    auto recordInto = [](Answer &a) {
        return [&a](std::optional<MatterContext> c) {
            ++a.calls;
            // Has to be noted inside the callback, since currentThread() reports the thread that
            // is running it at that moment.
            a.onMainThread = QThread::currentThread() == qApp->thread();
            a.context = std::move(c);
        };
    };
    MatterContextResolver::resolveAsync(QUrl::fromLocalFile(correspondence), Config(), recordInto(found));
    MatterContextResolver::resolveAsync(QUrl::fromLocalFile(matter() + QStringLiteral("/gone")), Config(),
                                        recordInto(missing));
    EXPECT_EQ(found.calls + missing.calls, 0); // never before the call returns

    ASSERT_TRUE(testsupport::waitUntil([&] { return found.calls > 0 && missing.calls > 0; }));
    // Gives a mistaken second call the chance to arrive before the counts are compared with
    // exactly one.
    QCoreApplication::processEvents();
    EXPECT_EQ(found.calls, 1);
    EXPECT_EQ(missing.calls, 1);
    EXPECT_TRUE(found.onMainThread);
    EXPECT_TRUE(missing.onMainThread);
    ASSERT_TRUE(found.context.has_value());
    EXPECT_EQ(found.context->savePath(), correspondence);
    // A failed look-up still calls back, with an empty result, so the caller is not left waiting.
    EXPECT_FALSE(missing.context.has_value());
}

// A folder on a share whose server stopped answering is resolved for good. What the application
// waits for as it quits (the shared pool and the pools it owns) must not wait for that.
TEST(MatterContextResolverOnAShare, AResolutionThatNeverEndsHoldsNothingTheQuitWaitsFor)
{
    auto share = std::make_unique<testsupport::UnansweringShare>();
    if (!share->skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share->skipReason());
    QDir(share->server()).mkpath(QStringLiteral("Matters/013456 - SMITH John - Estate of/Correspondence"));
    // The folders must be made on the server's side before this point, so that the look-up gets
    // stuck on a share that does hold the matter.
    share->stopAnswering();
    int answers = 0;
    MatterContextResolver::resolveAsync(
        QUrl::fromLocalFile(share->mountPoint() + QStringLiteral("/Matters/013456 - SMITH John - Estate of")), Config(),
        [&](const std::optional<MatterContext> &) { ++answers; });

    // A QThreadPool waits for its threads when it is destroyed, so a pool owned by the application
    // holds up the quit just as the global one does. findChildren also reaches pools owned by the
    // application's descendants.
    QList<QThreadPool *> awaited = qApp->findChildren<QThreadPool *>();
    awaited.append(QThreadPool::globalInstance());
    for (QThreadPool *pool : awaited)
        EXPECT_TRUE(pool->waitForDone(200)) << "the resolution holds a thread the quit waits for";
    // Shows that the look-up is still stuck; had it already ended, idle pools would prove nothing.
    EXPECT_EQ(answers, 0);

    share.reset(); // the server goes away: the look-up fails and the answer comes
    // Also keeps answers alive until the callback, which holds a reference to it, has run.
    EXPECT_TRUE(testsupport::waitUntil([&] { return answers == 1; }));
}

} // namespace
