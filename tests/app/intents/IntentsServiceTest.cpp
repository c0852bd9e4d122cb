/*
 * Drives the intents service over a session bus and checks both what the caller gets back and what
 * was left behind: files in the matter folder, the list of recent notes, and what the fake panel
 * recorded. The service lives in the test's own process, so a reply that needs the main thread
 * comes only while the event loop runs. Waits therefore keep the loop turning, apart from one test
 * that blocks the thread on purpose. Tables of cases share one fixture, and in some of them a case
 * builds on the state the one before it left.
 */
#include "app/intents/IntentsService.h"

#include "tests/app/intents/CtlRun.h"
#include "tests/app/intents/IntentFixture.h"
#include "tests/support/UnansweringShare.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDate>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

using namespace quillane;

namespace {

const QString kService = QStringLiteral("com.quillane.Quillane");

// The intents served from this process on its private bus, to the real quillanectl and to raw
// calls; the panel is a fake.
class IntentsServiceTest : public ::testing::Test
{
protected:
    // The order of these members counts: smith is made by f, correspondence is built from smith,
    // and the service, declared last, would be destroyed before the fixture it works on.
    IntentFixture f;
    QString smith = f.makeMatter();
    QString correspondence = smith + QStringLiteral("/Correspondence");
    // Held by pointer so that it can be made once the bus is known to be connected, and so that a
    // test can end it early. TearDown's reset() then finds null and does nothing.
    std::unique_ptr<IntentsService> service;

    void SetUp() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.isConnected()) << "needs a session bus";
        service = std::make_unique<IntentsService>(f.environment());
        // The object is registered before the name is taken. The other way round, a caller that
        // sees the name could find nothing at the object path.
        ASSERT_TRUE(service->registerOn(bus));
        // Fails when another process already owns the name, which stops the test before
        // quillanectl could talk to that process instead.
        ASSERT_TRUE(bus.registerService(kService));
    }
    void TearDown() override
    {
        // The name goes first, so that no new call is addressed to a service being destroyed. Some
        // tests have given it up by then, and a second unregisterService() merely returns false.
        QDBusConnection::sessionBus().unregisterService(kService);
        service.reset();
    }

    // A raw call, answered while the event loop runs.
    QDBusMessage call(const QString &method, const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService,
                                                              QString::fromLatin1(IntentsService::kObjectPath),
                                                              QString::fromLatin1(IntentsService::kInterface), method);
        message.setArguments(arguments);
        // From a connection of its own: a call on the service's connection would be a local loop.
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("caller"));
        // Sent without blocking, since a reply that needs the main thread would never come while
        // this thread sat in the call, and the call would run into its timeout.
        QDBusPendingCall pending = caller.asyncCall(message, 60000);
        // Should the time run out, reply() gives an InvalidMessage, which fails a caller's check
        // for an ErrorMessage.
        testsupport::waitUntil([&] { return pending.isFinished(); }, 60000);
        return pending.reply();
    }

    // The date as it stands at the start of a saved note's file name, in the form 2026-01-08.
    QString today() const { return QDate::currentDate().toString(Qt::ISODate); }
};

TEST_F(IntentsServiceTest, NewOpensThePanelOrSavesDirectlyAndRefusesWhileThePanelIsOpen)
{
    CtlRun opened = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith, QStringLiteral("--text"),
                                 QStringLiteral("Rang Jane")});
    EXPECT_EQ(opened.exitCode, 0) << opened.err.toStdString();
    EXPECT_EQ(opened.out, QStringLiteral("Opened a new file note in Quillane.\n"));
    ASSERT_EQ(f.presenter.openings.size(), 1);
    EXPECT_EQ(f.presenter.openings.first().prefill.bodyText, QStringLiteral("Rang Jane"));
    EXPECT_EQ(f.presenter.openings.first().folder, QUrl::fromLocalFile(smith));

    // The request that follows is the one that succeeded above, so the open panel alone accounts
    // for the refusal.
    f.presenter.panelVisible = true;
    const CtlRun refused = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                        QStringLiteral("--text"), QStringLiteral("Rang Jane")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.toStdString(), "Finish or cancel the open note first.\n");

    // A direct save needs no panel, so it goes through although panelVisible is still true.
    const CtlRun saved = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                      QStringLiteral("--text"), QStringLiteral("Rang Jane"),
                                      QStringLiteral("--description"), QStringLiteral("Call with agent"),
                                      QStringLiteral("--no-panel")});
    EXPECT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    // Only the matter was given, yet the note goes into its Correspondence folder. The message
    // sets off the parts of the matter's name with an en dash, while the file name keeps a plain
    // hyphen.
    EXPECT_EQ(saved.out,
              QStringLiteral("Saved ") + today()
                  + QStringLiteral(" 01 File Note - Call with agent.pdf to SMITH John \u2013 Estate of \u203A "
                                   "Correspondence.\n"));
    // Still the one opening from the start: neither the refused request nor the direct save
    // reached the panel.
    EXPECT_EQ(f.presenter.openings.size(), 1);
}

// Firms share matter folders set-group-ID, so that whatever is made in them keeps the group: a note
// saved and added to there from a terminal stands like any other, and no staging folder is left.
TEST_F(IntentsServiceTest, NewAndAppendSaveIntoSetGroupIdFolders)
{
    // The leading 2 is the set-group-ID bit. 02775 lets the group write, 02755 doesn't, and 03775
    // adds the sticky bit (1000 + 2000 + 775), under which entries may be renamed or removed only
    // by their owner, the folder's owner or a privileged process.
    for (const mode_t mode : {mode_t(02775), mode_t(02755), mode_t(03775)}) {
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        // Each mode starts with an empty folder. The expected file name is the same in every
        // round, so a note left from the round before would already hold it.
        QDir(correspondence).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(correspondence));
        // The mode is set in a step of its own because mkpath() creates folders with default
        // permissions, cut down by the umask, and can't be asked for these bits.
        ASSERT_EQ(::chmod(QFile::encodeName(correspondence).constData(), mode), 0);
        const CtlRun saved = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                          QStringLiteral("--text"), QStringLiteral("Rang Jane"),
                                          QStringLiteral("--description"), QStringLiteral("Call with agent"),
                                          QStringLiteral("--no-panel")});
        ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
        const QString note = correspondence + u'/' + today() + QStringLiteral(" 01 File Note - Call with agent.pdf");
        ASSERT_TRUE(QFile::exists(note)) << saved.out.toStdString();
        const CtlRun appended = CtlRun::ctl(
            {QStringLiteral("append"), note, QStringLiteral("--text"), QStringLiteral("She rang back.")});
        EXPECT_EQ(appended.exitCode, 0) << appended.err.toStdString();
        // The added text follows the old after a blank line, and the recent list holds the joined
        // text.
        EXPECT_EQ(f.recent.load().first().bodyText, QStringLiteral("Rang Jane\n\nShe rang back."));
        // The staging name begins with a dot, so without QDir::Hidden the listing would leave it
        // out and the check would pass whatever was there.
        EXPECT_TRUE(QDir(correspondence)
                        .entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
                        .filter(QStringLiteral(".quillane-staging"))
                        .isEmpty());
    }
}

TEST_F(IntentsServiceTest, BadInputIsRefusedAndNothingIsWritten)
{
    // A real folder beside the matters folder, and below it a link inside the matters folder that
    // leads there. Both must be refused, so a matter is judged by where its path ends up and not
    // only by how it is spelt.
    const QString outside = f.dir.mkdir(QStringLiteral("Private/020000 - DOE Jane - Will"));
    const QString link = f.matters() + QStringLiteral("/escape");
    ASSERT_TRUE(QFile::link(outside, link));
    // Lies inside the matters folder and exists, so as a matter it can be refused only for not
    // being a folder.
    const QString file = f.dir.writeFile(QStringLiteral("Matters/plain.txt"), "x");
    const QString invalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    // Builds the full D-Bus error name from its last part, through the same function the service
    // offers for it.
    const auto error = [](const char *name) { return IntentsService::errorName(QString::fromLatin1(name)); };
    // Completes a case's map so that its bad value is the only thing wrong with it. With openPanel
    // false, a call accepted by mistake would save at once and show up in the checks after the
    // loop.
    const auto create = [&](QVariantMap p) {
        p.insert(QStringLiteral("openPanel"), false);
        // A case that brings its own text, such as the one over the limit, keeps it.
        if (!p.contains(QStringLiteral("text")))
            p.insert(QStringLiteral("text"), QStringLiteral("Rang"));
        return QVariantList{p};
    };
    struct Case
    {
        const char *name;
        QString method;
        QVariantList arguments;
        QString errorName; // empty: any error
        QString message;   // empty: not checked
    };
    // The first two cases send a wrong D-Bus type, so which error comes back is left open. A
    // number inside the map still fits the method's signature and has to be caught as a value. The
    // dot-dot path leads back to smith, a valid matter, and is refused for its form alone. 1e300
    // and NaN are texts that common number parsers accept, and the Arabic-Indic digits read 30.
    // The list of ids repeats one valid matter kMaxIds + 1 times, so the limit counts entries, not
    // different ones.
    const Case cases[] = {
        {"string for a map", QStringLiteral("CreateFileNote"), {QStringLiteral("matter")}, {}, {}},
        {"number for a path", QStringLiteral("AppendToFileNote"), {42, QStringLiteral("x")}, {}, {}},
        {"number inside the map",
         QStringLiteral("CreateFileNote"),
         create({{QStringLiteral("matter"), 42}}),
         invalidArgs,
         {}},
        {"unknown key", QStringLiteral("CreateFileNote"), create({{QStringLiteral("folder"), smith}}), invalidArgs, {}},
        {"relative matter",
         QStringLiteral("CreateFileNote"),
         create({{QStringLiteral("matter"), QStringLiteral("Matters/") + IntentFixture::smith}}),
         invalidArgs,
         {}},
        {"dot-dot matter",
         QStringLiteral("CreateFileNote"),
         create({{QStringLiteral("matter"), correspondence + QStringLiteral("/..")}}),
         invalidArgs,
         {}},
        {"text over 1 MiB",
         QStringLiteral("CreateFileNote"),
         create({{QStringLiteral("matter"), smith},
                 {QStringLiteral("text"), QString(IntentsService::kMaxTextBytes + 1, u'a')}}),
         invalidArgs,
         {}},
        {"file as matter", QStringLiteral("CreateFileNote"), create({{QStringLiteral("matter"), file}}),
         error("MatterFolderMissing"),
         QStringLiteral("That matter's folder can't be found. It may have been moved, renamed or disconnected.")},
        {"link out of the matters folder",
         QStringLiteral("CreateFileNote"),
         create({{QStringLiteral("matter"), link}}),
         error("MatterFolderMissing"),
         {}},
        {"folder outside",
         QStringLiteral("CreateFileNote"),
         create({{QStringLiteral("matter"), outside}}),
         error("MatterFolderMissing"),
         {}},
        {"huge duration", QStringLiteral("CreateFileNote"),
         create({{QStringLiteral("matter"), smith}, {QStringLiteral("duration"), QStringLiteral("1e300")}}),
         error("InvalidDuration"),
         QStringLiteral("\u201C1e300\u201D isn't a duration Quillane understands. Try 45, 90 min, 1.5h or 1:15.")},
        {"NaN duration",
         QStringLiteral("CreateFileNote"),
         create({{QStringLiteral("matter"), smith}, {QStringLiteral("duration"), QStringLiteral("NaN")}}),
         error("InvalidDuration"),
         {}},
        {"Arabic-Indic digits",
         QStringLiteral("CreateFileNote"),
         create({{QStringLiteral("matter"), smith}, {QStringLiteral("duration"), QStringLiteral("\u0663\u0660")}}),
         error("InvalidDuration"),
         {}},
        {"note not among the recent ones",
         QStringLiteral("AppendToFileNote"),
         {correspondence + QStringLiteral("/2026-01-08 01 File Note.pdf"), QStringLiteral("x")},
         error("NoteNotFound"),
         QStringLiteral("Can't find this note's file. It may have been renamed, moved or deleted.")},
        {"open a note not among the recent ones", QStringLiteral("OpenFileNote"), {file}, error("NoteNotFound"), {}},
        {"too many ids",
         QStringLiteral("MatterEntities"),
         {QStringList(IntentsService::kMaxIds + 1, smith)},
         invalidArgs,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QDBusMessage reply = call(c.method, c.arguments);
        // Stops the test at the first call that is accepted, or that gets no reply, as the error's
        // name and message would mean nothing.
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        if (!c.errorName.isEmpty()) {
            EXPECT_EQ(reply.errorName().toStdString(), c.errorName.toStdString()) << reply.errorMessage().toStdString();
        }
        if (!c.message.isEmpty()) {
            EXPECT_EQ(reply.errorMessage().toStdString(), c.message.toStdString());
        }
    }
    // Looked at once after all cases, as none of them may leave a trace. The outside folder is
    // included because the link and the direct path both lead to it.
    EXPECT_TRUE(IntentFixture::files(correspondence).isEmpty());
    EXPECT_TRUE(IntentFixture::files(outside).isEmpty());
    EXPECT_TRUE(f.recent.load().isEmpty());

    // The same service reached by a general D-Bus client. Only a failing exit code and some error
    // text are expected, since the wording around the error is gdbus's own.
    const CtlRun gdbus = CtlRun::run(
        QStringLiteral("gdbus"),
        {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), kService,
         QStringLiteral("--object-path"), QString::fromLatin1(IntentsService::kObjectPath), QStringLiteral("--method"),
         QStringLiteral("com.quillane.Intents1.AppendToFileNote"), QStringLiteral("1"), QStringLiteral("2")});
    EXPECT_NE(gdbus.exitCode, 0);
    EXPECT_FALSE(gdbus.err.isEmpty());
}

// An argument over its size is refused where the call arrives, with nothing of it on the main
// thread: the refusals come while the main thread is stuck in a call of its own.
TEST_F(IntentsServiceTest, OversizedArgumentsAreRefusedWithoutTheMainThread)
{
    // One character over the limit, and as each is a single byte in UTF-8, one byte over as well.
    const QString text(IntentsService::kMaxTextBytes + 1, u'a');
    // The slash makes this kMaxShortText + 1 characters, the shortest value that is too long. It
    // still looks like an absolute path, so nothing but its length is wrong where a path is
    // expected.
    const QString path = QStringLiteral("/") + QString(IntentsService::kMaxShortText, u'a');
    struct Case
    {
        QString method;
        QVariantList arguments;
        QString message;
    };
    // Each message names the argument at fault: the key for a value inside a map, otherwise the
    // parameter. In the last case the list is short and a single entry in it is too long, hence
    // "id".
    const Case cases[] = {
        {QStringLiteral("CreateFileNote"),
         {QVariantMap{{QStringLiteral("matter"), smith}, {QStringLiteral("text"), text}}},
         QStringLiteral("text is too long.")},
        {QStringLiteral("NotesCreateNote"),
         {QVariantMap{{QStringLiteral("name"), text}}},
         QStringLiteral("name is too long.")},
        {QStringLiteral("AppendToFileNote"), {path, QStringLiteral("x")}, QStringLiteral("note is too long.")},
        {QStringLiteral("SearchMatters"), {path}, QStringLiteral("query is too long.")},
        {QStringLiteral("FileNoteEntities"), {QStringList{path}}, QStringLiteral("id is too long.")},
    };
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("caller"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method.toStdString());
        QDBusMessage message = QDBusMessage::createMethodCall(
            kService, QString::fromLatin1(IntentsService::kObjectPath), QString::fromLatin1(IntentsService::kInterface),
            c.method);
        message.setArguments(c.arguments);
        // Blocks this thread without running its event loop.
        const QDBusMessage reply = caller.call(message, QDBus::Block, 15000);
        // Had the call needed the main thread, it would have ended after 15 seconds with a
        // no-reply error. This name shows that the answer came while the thread was blocked.
        EXPECT_EQ(reply.errorName().toStdString(), "org.freedesktop.DBus.Error.InvalidArgs");
        EXPECT_EQ(reply.errorMessage().toStdString(), c.message.toStdString());
    }

    // quillanectl refuses such a value itself, as the application would, without a call.
    QDBusConnection::sessionBus().unregisterService(kService);
    const CtlRun search = CtlRun::ctl({QStringLiteral("search"), path});
    // The name is off the bus by now, so the code and the wording can't come from the service.
    EXPECT_EQ(search.exitCode, 2);
    EXPECT_EQ(search.err.toStdString(), "query is too long.\n");
    EXPECT_TRUE(f.recent.load().isEmpty());
}

// Exit code 2 stands for a command line that can't be acted on, including a question left without
// an answer or a note type that doesn't exist. Exit code 1 stands for a request that was
// understood but was refused or found nothing.
TEST_F(IntentsServiceTest, BadOptionsAndUnansweredQuestionsExitWithTwo)
{
    struct Case
    {
        QStringList arguments;
        int exitCode;
        // A part of the error output, matched anywhere in it.
        QString errContains;
    };
    // The case without a matter prints the question and ends;
    // AQuestionOnATerminalTakesANumberedChoice has the same question answered. The two searches
    // show that --json changes neither the exit code nor where "No matches" goes: it stays on the
    // error output.
    const Case cases[] = {
        {{QStringLiteral("new"), QStringLiteral("--bogus")}, 2, QStringLiteral("unknown option")},
        {{QStringLiteral("frobnicate")}, 2, QStringLiteral("unknown command")},
        {{}, 2, QStringLiteral("Usage")},
        {{QStringLiteral("append"), smith}, 2, QStringLiteral("--text")},
        {{QStringLiteral("new"), QStringLiteral("--text")}, 2, QStringLiteral("needs a value")},
        {{QStringLiteral("new"), QStringLiteral("--text"), QStringLiteral("Rang"), QStringLiteral("--no-panel")},
         2,
         QStringLiteral("Which matter is the note for?")},
        {{QStringLiteral("new"), QStringLiteral("--matter"), smith, QStringLiteral("--duration"),
          QStringLiteral("fortnight")},
         1,
         QStringLiteral("\u201Cfortnight\u201D isn't a duration")},
        {{QStringLiteral("new"), QStringLiteral("--type"), QStringLiteral("No Such Type")},
         2,
         QStringLiteral("No note type")},
        {{QStringLiteral("search"), QStringLiteral("nobody")}, 1, QStringLiteral("No matches\n")},
        {{QStringLiteral("--json"), QStringLiteral("search"), QStringLiteral("nobody")},
         1,
         QStringLiteral("No matches\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CtlRun run = CtlRun::ctl(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.errContains)) << run.err.toStdString();
    }
    EXPECT_TRUE(f.recent.load().isEmpty());
}

// An option's value is the user's text even when it reads like an option: "--json" there is
// neither taken for the output switch nor lets the next option become the value.
TEST_F(IntentsServiceTest, AnOptionsValueIsNeverTakenForAnOption)
{
    const CtlRun saved = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                      QStringLiteral("--text"), QStringLiteral("--json"),
                                      QStringLiteral("--no-panel")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    // The plain sentence shows that "--json" didn't switch the output, and the empty list of
    // openings below shows that --no-panel, coming right after that value, still counted as an
    // option.
    EXPECT_TRUE(saved.out.startsWith(QStringLiteral("Saved "))) << saved.out.toStdString();
    EXPECT_TRUE(f.presenter.openings.isEmpty());
    ASSERT_EQ(f.recent.load().size(), 1);
    EXPECT_EQ(f.recent.load().first().bodyText, QStringLiteral("--json"));
    const QString note = f.recent.load().first().fileURL.toLocalFile();

    struct Case
    {
        QStringList arguments;
        QString body; // the note's text afterwards
        // Whether this run is expected to print JSON.
        bool json;
    };
    // The cases append to one note in turn, so each body holds all the texts before it and the
    // order can't be changed. In the last case "--" is the value of --text and doesn't end the
    // options; the closing --json stands where an option may stand, and so it does switch the
    // output.
    const Case cases[] = {
        {{QStringLiteral("append"), note, QStringLiteral("--text"), QStringLiteral("--no-panel")},
         QStringLiteral("--json\n\n--no-panel"),
         false},
        {{QStringLiteral("notes"), QStringLiteral("append"), note, QStringLiteral("--content"),
          QStringLiteral("--json")},
         QStringLiteral("--json\n\n--no-panel\n\n--json"),
         false},
        {{QStringLiteral("append"), QStringLiteral("--text"), QStringLiteral("--"), note, QStringLiteral("--json")},
         QStringLiteral("--json\n\n--no-panel\n\n--json\n\n--"),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CtlRun run = CtlRun::ctl(c.arguments);
        // A failed append ends the test, because each later body would then lack its text.
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(f.recent.load().first().bodyText, c.body);
        // With its quotes, "file" is looked for as a JSON key, which the plain sentence doesn't
        // contain.
        EXPECT_EQ(run.out.contains(QStringLiteral("\"file\"")), c.json) << run.out.toStdString();
    }
}

TEST_F(IntentsServiceTest, AQuestionOnATerminalTakesANumberedChoice)
{
    // Puts the matter among the recent ones, which gives the question a numbered choice to offer.
    RecentMatterFolders::remember(QUrl::fromLocalFile(smith), f.store);
    // A socket named after this process gives the test a tmux server of its own, apart from the
    // user's sessions and from other test runs. The -f /dev/null below keeps the user's tmux
    // configuration out.
    const QString socket = QStringLiteral("quillane-test-") + QString::number(QCoreApplication::applicationPid());
    const auto tmux = [&](const QStringList &arguments) {
        return CtlRun::run(QStringLiteral("tmux"),
                           QStringList{QStringLiteral("-L"), socket, QStringLiteral("-f"), QStringLiteral("/dev/null")}
                               + arguments);
    };
    // The shell prints the exit code, as tmux doesn't hand it back, and then waits in read.
    // Without that wait the command would end and take the pane, with everything on it, away
    // before it could be captured.
    const QString command = QStringLiteral("'%1' new --text 'Rang Jane' --no-panel; echo \"exit=$?\"; read done")
                                .arg(QStringLiteral(QUILLANECTL_PATH));
    // Started detached, as the test itself may have no terminal. At 200 columns the expected lines
    // fit without wrapping, which would put a line break into the text searched for.
    ASSERT_EQ(tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"), QStringLiteral("200"),
                    QStringLiteral("-y"), QStringLiteral("40"), command})
                  .exitCode,
              0);
    const auto screen = [&] { return tmux({QStringLiteral("capture-pane"), QStringLiteral("-p")}).out; };
    // The key is sent only once the prompt is there, so that the answer goes to the question and
    // not to a program still starting.
    EXPECT_TRUE(testsupport::waitUntil([&] { return screen().contains(QStringLiteral("Number or folder:")); }, 30000))
        << screen().toStdString();
    EXPECT_TRUE(screen().contains(QStringLiteral("1) 013456 \u2013 SMITH John \u2013 Estate of")));
    tmux({QStringLiteral("send-keys"), QStringLiteral("1"), QStringLiteral("Enter")});
    EXPECT_TRUE(testsupport::waitUntil([&] { return screen().contains(QStringLiteral("exit=")); }, 30000));
    // Kept before kill-server, which ends the pane. The detached server would otherwise outlive
    // the test, held by the shell's read.
    const QString shown = screen();
    tmux({QStringLiteral("kill-server")});
    EXPECT_TRUE(shown.contains(QStringLiteral("exit=0"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Saved ") + today())) << shown.toStdString();
    EXPECT_EQ(IntentFixture::files(correspondence).size(), 1);
}

TEST_F(IntentsServiceTest, EachSubcommandReachesItsIntent)
{
    const CtlRun typed = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                      QStringLiteral("--type"), QStringLiteral("telephone attendance"),
                                      QStringLiteral("--text"), QStringLiteral("Rang Jane"),
                                      QStringLiteral("--no-panel")});
    ASSERT_EQ(typed.exitCode, 0) << typed.err.toStdString();
    const RecentNote note = f.recent.load().first();
    // The type was given in lower case, and the note carries the type's own spelling: names are
    // matched without regard to case.
    EXPECT_EQ(note.noteTypeName, QStringLiteral("Telephone Attendance"));
    const QString file = note.fileURL.toLocalFile();

    struct Case
    {
        QStringList arguments;
        // Looks for the command's effect in the fixture. It refers to the test's variables and is
        // called after the command has ended.
        std::function<bool()> happened;
    };
    // The order counts for the two notes cases. Appending must come first, while the telephone
    // note is still the newest and first() finds it; creating then puts a new note in front. A
    // single opening is enough for open-matter, because the note above was saved without the
    // panel.
    const Case cases[] = {
        {{QStringLiteral("open"), file}, [&] { return f.opened == QList<QUrl>{note.fileURL}; }},
        {{QStringLiteral("reveal"), file}, [&] { return f.revealed == QList<QUrl>{note.fileURL}; }},
        {{QStringLiteral("open-matter"), smith}, [&] { return f.presenter.openings.size() == 1; }},
        {{QStringLiteral("settings")}, [&] { return f.presenter.settingsShown == 1; }},
        {{QStringLiteral("notes"), QStringLiteral("append"), file, QStringLiteral("--content"), QStringLiteral("More")},
         [&] { return f.recent.load().first().bodyText == QStringLiteral("Rang Jane\n\nMore"); }},
        {{QStringLiteral("notes"), QStringLiteral("create"), QStringLiteral("--name"),
          QStringLiteral("Call with agent"), QStringLiteral("--folder"), smith},
         [&] { return f.recent.load().first().noteDescription == QStringLiteral("Call with agent"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CtlRun run = CtlRun::ctl(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(c.happened());
    }
}

// Adding to a note means reading its text and writing back a longer one. If two calls both read
// before either wrote, the later write would drop the other's text.
TEST_F(IntentsServiceTest, TwoAppendsAtOnceKeepBothTexts)
{
    const CtlRun saved = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                      QStringLiteral("--text"), QStringLiteral("Rang Jane"),
                                      QStringLiteral("--no-panel"), QStringLiteral("--json")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    const QString note = f.recent.load().first().fileURL.toLocalFile();
    // Whether the two calls overlap is up to timing, so many rounds give them many chances to do
    // so.
    for (int round = 0; round < 20; ++round) {
        QProcess a;
        QProcess b;
        // Both processes are started before either is waited for; waiting in between would put the
        // calls one after the other.
        for (auto [process, who] : {std::pair{&a, QStringLiteral("A")}, std::pair{&b, QStringLiteral("B")}})
            process->start(QStringLiteral(QUILLANECTL_PATH),
                           {QStringLiteral("append"), note, QStringLiteral("--text"), who + QString::number(round)});
        // The wait has to keep the event loop going, since the service answers both processes from
        // here. QProcess::waitForFinished() would block this thread.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return a.state() == QProcess::NotRunning && b.state() == QProcess::NotRunning; }, 60000));
        ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
        ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    }
    // Either process may come first in a round, so the texts are looked for without regard to
    // their order.
    const QString body = f.recent.load().first().bodyText;
    for (int round = 0; round < 20; ++round) {
        EXPECT_TRUE(body.contains(QStringLiteral("A%1").arg(round))) << round;
        EXPECT_TRUE(body.contains(QStringLiteral("B%1").arg(round))) << round;
    }
    // After 40 appends there is still one file: they rewrite the note in place of adding others
    // beside it.
    EXPECT_EQ(IntentFixture::files(correspondence).size(), 1);
}

// A call whose matter is on a share whose server stopped answering never ends. The service that
// goes as the application ends must not wait for it for ever.
TEST_F(IntentsServiceTest, ACallHeldByAShareThatDoesntAnswerDoesntHoldTheEnd)
{
    // The share can't be set up on every machine; it then gives a reason and the test is skipped,
    // with TearDown still run.
    auto share = std::make_unique<testsupport::UnansweringShare>();
    if (!share->skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share->skipReason());
    // Made on the server's side and before it falls silent, as a call through the mount point
    // afterwards would hang the test itself.
    QDir(share->server()).mkpath(QStringLiteral("Matters/013456 - SMITH John - Estate of"));
    share->stopAnswering();
    QDBusMessage message = QDBusMessage::createMethodCall(kService, QString::fromLatin1(IntentsService::kObjectPath),
                                                          QString::fromLatin1(IntentsService::kInterface),
                                                          QStringLiteral("CreateFileNote"));
    const QVariantMap parameters{
        {QStringLiteral("matter"), share->mountPoint() + QStringLiteral("/Matters/013456 - SMITH John - Estate of")},
        {QStringLiteral("openPanel"), true}};
    message.setArguments({parameters});
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("caller"));
    // The call must still be open after the 300 ms below. Had it been answered, the service would
    // have nothing to wait for and the timing would prove nothing.
    QDBusPendingCall pending = caller.asyncCall(message, 60000);
    // The call reaches a worker, which looks at the matter on the share.
    EXPECT_FALSE(testsupport::waitUntil([&] { return pending.isFinished(); }, 300));

    // Should the share be waited for after all, it gives way after a while instead of holding the
    // test for good.
    const qint64 held = share->msHeldBy([&] { service.reset(); }, std::chrono::milliseconds(5000));
    // The limit lies well under the 5000 ms after which the share gives way, so a service that
    // does wait shows up as a failed check and not as a hang.
    EXPECT_LT(held, 2000) << "the service waited for the call held by the share";
    EXPECT_TRUE(f.presenter.openings.isEmpty());
}

} // namespace
