/*
 * Tests how quillane links become outcomes and how those outcomes reach the callbacks. classify()
 * answers on the spot and is compared with an expected Outcome; handle() takes the same link but
 * answers later through the callbacks given to configure(), so those tests run the event loop
 * until something arrives. A link names its folder by path, by matter number, or by the identifier
 * of a request left in the preference store. The fixture supplies a real temporary folder tree, a
 * fake clock and a fake store, while the tests after it build their own handlers to control
 * lifetime and stalled folders.
 */
#include "RequestTestSupport.h"

#include "app/requests/URLHandler.h"
#include "platform/core/Clock.h"
#include "platform/core/FileSystem.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnansweringShare.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeFileSystem.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>
#include <QUrl>

#include <gtest/gtest.h>

using namespace quillane;
using Outcome = URLHandler::Outcome;

namespace {

// Member order matters here: handler is declared last because it is given the store, the clock and
// lambdas reading the members above it, so these are built before it and destroyed after it.
class URLHandlerTest : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    QString matters = dir.mkdir("Matters");
    QString smith = dir.mkdir("Matters/013456 - SMITH John - Estate of");
    QString jones = dir.mkdir("Matters/013457 - JONES Ann - Conveyance");
    QString outside = dir.mkdir("Elsewhere");
    // Kept apart from matters so that a test can empty it or point it elsewhere while matters
    // still names the real folder. The lambda in handler reads it when called, so a change counts
    // without a new handler.
    QString mattersPath = matters;
    ParsingPattern::PatternType pattern = ParsingPattern::PatternType::legal;
    FakePreferenceStore group;
    FakeClock clock;
    URLHandler handler{&group, [this] { return mattersPath; }, [this] { return pattern; }, clock, FileSystem::real()};

    static QString canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }
    // Expected folders are canonical because the handler reports them with links and dots
    // resolved. The folder must exist already, since canonicalFilePath() gives an empty string for
    // a missing one.
    static QUrl folder(const QString &path) { return QUrl::fromLocalFile(canonical(path)); }
    // Slashes stay readable, but a plus sign becomes %2B, so a test about a bare "+" has to add it
    // outside this call.
    static QString enc(const QString &path) { return QString::fromUtf8(QUrl::toPercentEncoding(path, "/")); }

    // Plays the part of the helper: stores a request under the pending key, dated ageSeconds
    // before the fake clock's time. A negative age dates it ahead. There is one key, so each call
    // replaces the request left before it.
    NoteRequest leave(const QString &folderPath, double ageSeconds, std::optional<NewFileType> kind = std::nullopt)
    {
        const NoteRequest r = requesttest::makeRequest(folderPath, clock.now(), ageSeconds, kind);
        group.setData(NoteRequest::pendingKey(), r.encoded());
        return r;
    }
    // Carries the identifier alone, with no path, so the handler can learn the folder only from
    // the stored request.
    QString requestLink(const char *host, const NoteRequest &r)
    {
        return QStringLiteral("quillane://%1?requestID=%2").arg(host, r.requestID.toString(QUuid::WithoutBraces));
    }
};

TEST_F(URLHandlerTest, PathLinksInsideTheMattersFolder)
{
    const QUuid id = QUuid::createUuid();
    // Both folders exist on purpose: if the plus were read as a space, the link would quietly open
    // "A B", and the comparison with the folder "A+B" would show it.
    const QString plus = dir.mkdir("Matters/A+B");
    dir.mkdir("Matters/A B");
    struct Case
    {
        QString link;
        Outcome expected;
    };
    const Case cases[] = {
        {"quillane://new-note?path=" + enc(smith), Outcome::newNote(folder(smith), std::nullopt)},
        {"quillane://new-note?path=" + enc(smith + "/"), Outcome::newNote(folder(smith), std::nullopt)},
        {"quillane://new-note?path=" + enc(matters + "/./013456 - SMITH John - Estate of"),
         Outcome::newNote(folder(smith), std::nullopt)},
        {"quillane://new-note?path=" + enc(matters), Outcome::newNote(folder(matters), std::nullopt)},
        {"quillane://new-note?path=" + enc(smith) + "&requestID=" + id.toString(QUuid::WithoutBraces),
         Outcome::newNote(folder(smith), id)},
        {"quillane://new-note?path=" + enc(smith) + "&requestID=nonsense",
         Outcome::newNote(folder(smith), std::nullopt)},
        // Only the first "path" counts, whichever way round.
        {"quillane://new-note?path=" + enc(smith) + "&path=" + enc(outside),
         Outcome::newNote(folder(smith), std::nullopt)},
        {"quillane://new-note?path=" + enc(outside) + "&path=" + enc(smith), Outcome::rejected()},
        // A "+" in a link is a plus sign, not a space.
        {"quillane://new-note?path=" + enc(matters) + "/A+B", Outcome::newNote(folder(plus), std::nullopt)},
        {"quillane://new-note?path=" + enc(smith + "/../../Elsewhere"), Outcome::rejected()},
        {"quillane://new-note?path=" + enc(outside), Outcome::rejected()},
        {"quillane://new-note?path=" + enc(smith + "/missing"), Outcome::rejected()},
        {"quillane://new-note?path=" + enc(dir.writeFile("Matters/letter.pdf", "x")), Outcome::rejected()},
        {"quillane://new-note?path=", Outcome::rejected()},
        {"quillane://new-note?path", Outcome::rejected()},
        {"quillane://new-note", Outcome::rejected()},
        {"quillane://new-note?path=Matters", Outcome::rejected()},
        {"quillane://new-note?path=%ZZ" + enc(smith), Outcome::rejected()},
        {"quillane://new-note?path=" + enc(smith) + "%", Outcome::rejected()},
        {"quillane://new-note?path=/" + QString(10'000, 'a'), Outcome::rejected()},
        {"quillane://new-file?path=" + enc(smith), Outcome::rejected()},
        {"quillane://open?path=" + enc(smith), Outcome::rejected()},
        {"QUILLANE://new-note?path=" + enc(smith), Outcome::rejected()},
        {"quillane://NEW-NOTE?path=" + enc(smith), Outcome::rejected()},
        {"quillane:new-note?path=" + enc(smith), Outcome::rejected()},
        {"quillane:///new-note?path=" + enc(smith), Outcome::rejected()},
        {"other://new-note?path=" + enc(smith), Outcome::rejected()},
        {"", Outcome::rejected()},
    };
    // One case has a path of 10'000 letters, so the failure message is cut to the first 200
    // characters.
    for (const Case &c : cases)
        EXPECT_EQ(handler.classify(c.link), c.expected) << qPrintable(c.link.left(200));
}

// A folder whose name holds a line break, a tab or another control character is refused for that,
// inside the matters folder or not, there or not: the user is told why rather than left with a
// link that does nothing.
TEST_F(URLHandlerTest, AFolderNameWithAControlCharacterIsRefusedForIt)
{
    const QString brown = dir.mkdir("Matters/014333 - BROWN\nAmy\t- Lease");
    // U+0085 is a control character outside ASCII and is sent as the two bytes %C2%85, so looking
    // only for characters below a space would miss it.
    const QString nel = dir.mkdir(QStringLiteral("Matters/014334 - GREY\u0085Ian"));
    const QString elsewhere = dir.mkdir("Elsewhere/014335 - WHITE\nEve");
    for (const QString &link :
         {"quillane://new-note?path=" + enc(brown), "quillane://new-note?path=" + enc(nel),
          "quillane://new-note?path=" + enc(elsewhere), "quillane://new-note?path=" + enc(smith) + "%00",
          "quillane://new-note?path=" + enc(smith) + "%0A", "quillane://new-note?path=" + enc(smith) + "%1B%5B31m"})
        EXPECT_EQ(handler.classify(link), Outcome::folderNameRefused()) << qPrintable(link);
    // A name no folder could be is no folder's, whatever it holds.
    EXPECT_EQ(handler.classify("quillane://new-note?path=Matters%0A"), Outcome::rejected());

    int refused = 0;
    QList<QUrl> opened;
    // The fourth callback is the one told of a refused folder name; the two between are null
    // because this link needs neither.
    handler.configure([&](const QUrl &f, const std::optional<QUuid> &) { opened.append(f); }, nullptr, nullptr,
                      [&] { ++refused; });
    handler.handle("quillane://new-note?path=" + enc(brown));
    ASSERT_TRUE(testsupport::waitUntil([&] { return refused == 1; }));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(URLHandlerTest, LinkInsideTheMattersFolderCannotLeadOut)
{
    // The link's own path lies inside Matters while its target is Elsewhere, so a comparison of
    // the path as written would let it through. The resolved target decides.
    ASSERT_TRUE(QFile::link(outside, matters + "/Escape"));
    EXPECT_EQ(handler.classify("quillane://new-note?path=" + enc(matters + "/Escape")), Outcome::rejected());

    // A matters folder that is itself reached through a link still holds its matters.
    ASSERT_TRUE(QFile::link(matters, dir.path() + "/MattersLink"));
    // Here the matters folder's path holds the link, so it has to be resolved as well: a resolved
    // matter folder would not start with ".../MattersLink".
    mattersPath = dir.path() + "/MattersLink";
    EXPECT_EQ(handler.classify("quillane://new-note?path=" + enc(mattersPath + "/013456 - SMITH John - Estate of")),
              Outcome::newNote(folder(smith), std::nullopt));
}

TEST_F(URLHandlerTest, NoMattersFolderRejectsPathAndMatterLinksButNotRequests)
{
    mattersPath.clear();
    EXPECT_EQ(handler.classify("quillane://new-note?path=" + enc(smith)), Outcome::rejected());
    EXPECT_EQ(handler.classify("quillane://new?matter=013456"), Outcome::rejected());
    // The folder lies outside Matters and there is no matters folder at all, yet the link is
    // served: a matching pending request stands in for the containment rule that path links must
    // meet.
    const NoteRequest r = leave(outside, 10);
    EXPECT_EQ(handler.classify(requestLink("new-note", r)), Outcome::extensionRequest(r.requestID));
}

TEST_F(URLHandlerTest, RequestLinksServeOnlyAFreshPendingRequest)
{
    const NoteRequest note = leave(outside, 10);
    EXPECT_EQ(handler.classify(requestLink("new-note", note)), Outcome::extensionRequest(note.requestID));
    // The pending request is still there after the first call, because classify() only reads it.
    // Either host accepts it, although it was left without a file kind.
    EXPECT_EQ(handler.classify(requestLink("new-file", note)), Outcome::extensionRequest(note.requestID));
    // Only the identifier is put in upper case; the scheme and host must stay in lower case or the
    // link is rejected.
    const QString upper = "quillane://new-file?requestID=" + note.requestID.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(handler.classify(upper), Outcome::extensionRequest(note.requestID));

    // Another identifier, or a request too old or too far ahead: the path rule applies instead.
    const NoteRequest other = requesttest::makeRequest(outside, clock.now());
    // This request was made but never left in the store, where note is still the pending one, so
    // its identifier matches nothing.
    EXPECT_EQ(handler.classify(requestLink("new-note", other)), Outcome::rejected());
    // The identifier still travels with the outcome although no pending request matches it, so
    // whoever receives the folder can recognise the same request coming by another road.
    EXPECT_EQ(handler.classify(requestLink("new-note", other) + "&path=" + enc(smith)),
              Outcome::newNote(folder(smith), other.requestID));
    // One second past 30 in either direction: a request dated 31 s ahead of the clock is as
    // unusable as one 31 s old.
    for (double age : {31.0, -31.0}) {
        const NoteRequest stale = leave(outside, age);
        EXPECT_EQ(handler.classify(requestLink("new-note", stale)), Outcome::rejected()) << age;
        EXPECT_EQ(handler.classify(requestLink("new-file", stale)), Outcome::rejected()) << age;
    }

    // A pending request for a folder that is gone is rejected, path or not.
    const NoteRequest gone = leave(outside + "/gone", 0);
    // The path to smith would be accepted by itself. Once the identifier matches the pending
    // request, that request alone decides, and the path is no fallback.
    EXPECT_EQ(handler.classify(requestLink("new-note", gone) + "&path=" + enc(smith)), Outcome::rejected());
}

TEST_F(URLHandlerTest, DispatchServesARequestOnce)
{
    QList<NoteRequest> served;
    QList<QUrl> opened;
    handler.configure([&](const QUrl &f, const std::optional<QUuid> &) { opened.append(f); },
                      [&](const NoteRequest &r) { served.append(r); });

    const NoteRequest r = leave(outside, 2, NewFileType::textFile);
    const QString link = requestLink("new-file", r);
    // The folders are looked at off the main thread, and a link is followed only while no later
    // one has come: each is handed over once the one before it was followed.
    handler.handle(link);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !served.isEmpty(); }));
    handler.handle(link); // the same link again finds nothing pending
    // The condition never holds, so this just runs the event loop for 300 ms, giving a wrongly
    // repeated delivery time to show before the counts are checked.
    testsupport::waitUntil([] { return false; }, 300);
    handler.handle("quillane://new-note?path=" + enc(smith));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !opened.isEmpty(); }));
    handler.handle("quillane://new-note?path=" + enc(outside));
    testsupport::waitUntil([] { return false; }, 300);
    ASSERT_EQ(served.size(), 1);
    EXPECT_EQ(served[0], r);
    // Serving removes the request from the store, which is why the second use of the link found
    // nothing.
    EXPECT_FALSE(group.contains(NoteRequest::pendingKey()));
    EXPECT_EQ(opened, QList<QUrl>{folder(smith)});
}

TEST_F(URLHandlerTest, DispatchOfAnOutcomeWhoseRequestWentAwayDoesNothing)
{
    int served = 0;
    handler.configure(nullptr, [&](const NoteRequest &) { ++served; });
    const NoteRequest r = leave(outside, 0);
    const QUrl url(requestLink("new-note", r));
    // The outcome holds the identifier, not the request itself, so dispatch() has to fetch the
    // request from the store again and must cope with finding it gone.
    const Outcome outcome = handler.classify(url);
    group.remove(NoteRequest::pendingKey()); // taken by the notification meanwhile
    handler.dispatch(outcome, url);
    EXPECT_EQ(served, 0);
}

TEST_F(URLHandlerTest, MatterLinks)
{
    dir.mkdir("Matters/013458 - BROWN Bob - Will");
    dir.mkdir("Matters/013458 - BROWN Bob - Estate");
    dir.mkdir("Matters/014333 - BROWN\nAmy\t- Lease");
    struct Case
    {
        QString link;
        Outcome expected;
    };
    // The number must match whole and exactly one folder: 01345 is unknown although 013456 begins
    // with it, and 013458 is rejected because two folders share it. Blanks around the number are
    // trimmed, so %20013456%09 finds 013456, while a number of blanks alone is rejected rather
    // than unknown.
    const Case cases[] = {
        {"quillane://new?matter=013456", Outcome::newNote(folder(smith), std::nullopt)},
        {"quillane://new?matter=%20013456%09", Outcome::newNote(folder(smith), std::nullopt)},
        {"quillane://new?matter=013456&matter=013457", Outcome::newNote(folder(smith), std::nullopt)},
        {"quillane://new?matter=013458", Outcome::rejected()}, // two folders with the number
        {"quillane://new?matter=999999", Outcome::unknownMatter()},
        {"quillane://new?matter=%20%20", Outcome::rejected()},
        {"quillane://new?matter=%0A", Outcome::rejected()},
        {"quillane://new?matter=", Outcome::rejected()},
        {"quillane://new", Outcome::rejected()},
        {"quillane://new?matter=01345", Outcome::unknownMatter()},
        // The one folder with the number has a line break and a tab in its name.
        {"quillane://new?matter=014333", Outcome::folderNameRefused()},
    };

    for (const Case &c : cases)
        EXPECT_EQ(handler.classify(c.link), c.expected) << qPrintable(c.link);
}

TEST_F(URLHandlerTest, MatterNumbersWithLettersMatchInAnyCase)
{
    // Set after handler was built; its lambda reads this member when asked, so the search below
    // uses the generic pattern.
    pattern = ParsingPattern::PatternType::generic;
    const QString lee = dir.mkdir("Matters/AB12C - LEE Kim - Lease");
    EXPECT_EQ(handler.classify("quillane://new?matter=ab12c"), Outcome::newNote(folder(lee), std::nullopt));
}

TEST_F(URLHandlerTest, MatterLinkIsSearchedOffTheMainThreadAndDispatchedBack)
{
    QList<QUrl> opened;
    handler.configure(
        [&](const QUrl &f, const std::optional<QUuid> &id) {
            // A matter link carries no request identifier, so the callback must get an empty one.
            EXPECT_FALSE(id.has_value());
            opened.append(f);
        },
        nullptr);
    handler.handle("quillane://new?matter=013457");
    // The result comes back through the event loop, which has not run since handle(), so a folder
    // here would mean the search was done within the call.
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{folder(jones)});
}

TEST(URLHandlerLifetime, OutcomeOfAGoneHandlerIsDropped)
{
    testsupport::TempDir dir;
    const QString matters = dir.mkdir("Matters");
    dir.mkdir("Matters/013456 - SMITH John - Estate of");
    FakeClock clock;
    int opened = 0;
    // Held by pointer so that it can be destroyed while its search is under way. The null store is
    // enough because a matter link needs no pending request.
    auto handler = std::make_unique<URLHandler>(
        nullptr, [&] { return matters; }, [] { return ParsingPattern::PatternType::legal; }, clock, FileSystem::real());
    handler->configure([&](const QUrl &, const std::optional<QUuid> &) { ++opened; }, nullptr);
    handler->handle("quillane://new?matter=013456");
    // The event loop has not run since handle(), so the outcome cannot have been delivered yet;
    // whatever the search brings back finds its handler gone.
    handler.reset();
    // A second handler's result shows when the first one's would have arrived.
    URLHandler probe(
        nullptr, [&] { return matters; }, [] { return ParsingPattern::PatternType::legal; }, clock, FileSystem::real());
    bool probed = false;
    probe.configure([&](const QUrl &, const std::optional<QUuid> &) { probed = true; }, nullptr);
    probe.handle("quillane://new?matter=013456");
    ASSERT_TRUE(testsupport::waitUntil([&] { return probed; }));
    EXPECT_EQ(opened, 0);
}

// A matters folder on a share that stops answering holds a matter link's search for ever. The quit
// waits for the shared pool, so the search must not hold one of its threads.
TEST(URLHandlerOnAShare, AMatterLinkLeavesTheSharedPoolFreeWhileTheShareDoesntAnswer)
{
    testsupport::TempDir dir;
    const QString matters = dir.mkdir("Matters");
    const QString smith = dir.mkdir("Matters/013456 - SMITH John - Estate of");
    FakeClock clock;
    FakeFileSystem share;
    // Starts with no permits, so file system calls block until the test releases one. The hook
    // shares ownership, which keeps the semaphore alive for a call still waiting in it.
    auto shareAnswers = std::make_shared<QSemaphore>();
    share.setBeforeCall([shareAnswers](const FakeFileSystem::Call &) {
        // Each call hands its permit back at once, so the single release further down frees the
        // blocked call and all later ones too.
        shareAnswers->acquire();
        shareAnswers->release();
    });
    URLHandler handler(
        nullptr, [&] { return matters; }, [] { return ParsingPattern::PatternType::legal; }, clock, share);
    QList<QUrl> opened;
    handler.configure([&](const QUrl &f, const std::optional<QUuid> &) { opened.append(f); }, nullptr);
    handler.handle("quillane://new?matter=013456");
    // waitForDone() returns false if a pool thread is still busy after 200 ms, which a search
    // blocked there would cause.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(200)) << "the search holds a pool thread";

    shareAnswers->release();
    // Shows that the search was really held and not given up: once the share answers, the matter's
    // folder still opens.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(smith).canonicalFilePath())});
}

// A new-note link naming a folder on a share that stops answering: looking at the folder never
// ends, and must hold neither the main thread nor a thread the quit waits for.
TEST(URLHandlerOnAShare, AFolderLinkOnAShareThatDoesntAnswerHoldsNothing)
{
    auto share = std::make_unique<testsupport::UnansweringShare>();
    if (!share->skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share->skipReason());
    // Made on the server's side while the share still answers; the handler sees the same folder
    // through the mount point.
    QDir(share->server()).mkpath(QStringLiteral("Matters/013456 - SMITH John - Estate of"));
    const QString matters = share->mountPoint() + QStringLiteral("/Matters");
    FakeClock clock;
    URLHandler handler(
        nullptr, [&] { return matters; }, [] { return ParsingPattern::PatternType::legal; }, clock, FileSystem::real());
    QList<QUrl> opened;
    handler.configure([&](const QUrl &f, const std::optional<QUuid> &) { opened.append(f); }, nullptr);
    share->stopAnswering();
    // Should the share be waited for after all, it gives way after a while instead of holding the
    // test for good.
    const qint64 held = share->msHeldBy([&] {
        // Only the call to handle() is timed: it has to return while the look at the folder is
        // still stuck.
        handler.handle(QStringLiteral("quillane://new-note?path=")
                       + QString::fromUtf8(QUrl::toPercentEncoding(matters + "/013456 - SMITH John - Estate of", "/")));
    });
    EXPECT_LT(held, 1000) << "the main thread waited for the share";
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(200)) << "the look-up holds a thread the quit waits for";

    share.reset(); // the server goes away: the folder can't be found, and the link is refused
    // Gives a late outcome 300 ms of event loop to arrive, so that an empty list means nothing was
    // opened rather than nothing yet.
    testsupport::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
