/*
 * Performs CreateFileNoteIntent against a fixture of fake presenter, file manager target and
 * stores, along both of its roads. The panel road opens the note panel with the given text filled
 * in and saves nothing; the direct road writes the PDF without the panel. Either one ends in a
 * value, an error or, when the direct road lacks a matter, a question to the user with options.
 * What tells the roads apart is the intent's boolean, except that blank text leads to the panel
 * even when it is false.
 */
#include "app/intents/CreateFileNoteIntent.h"

#include "Vellumcraft/NoteFieldRules.h"
#include "tests/app/intents/IntentFixture.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

using Kind = QuillaneIntentError::Kind;
using namespace Qt::StringLiterals;

// The members initialise each other in the order declared: the fixture makes the matter folder,
// and the entity is built from that folder's path. Moving them would read a member before it
// exists.
class CreateFileNoteIntentTest : public ::testing::Test
{
protected:
    IntentFixture f;
    QString smith = f.makeMatter();
    MatterEntity matter = MatterEntity::make(QUrl::fromLocalFile(smith), ParsingPattern::PatternType::legal);

    // Asks the fixture for its environment at each run, after the test has set the presenter and
    // the file manager target.
    IntentOutcome run(const CreateFileNoteIntent &intent) { return intent.perform(f.environment()); }
    static std::optional<QString> s(const char *text) { return QString::fromUtf8(text); }
};

TEST_F(CreateFileNoteIntentTest, PanelRoadOpensThePrefilledPanelOrSaysWhyNot)
{
    const QString file = f.dir.writeFile(QStringLiteral("Matters/") + IntentFixture::smith + QStringLiteral("/x.txt"),
                                         "x");
    // The first group of fields is the state before the run and the second the outcome. With an
    // error set, the folders aren't looked at; with no error and both folders empty, the panel is
    // expected to open without a folder.
    struct Case
    {
        const char *name;
        CreateFileNoteIntent intent;
        bool panelVisible = false;
        bool pickerVisible = false;
        bool hasPresenter = true;
        std::optional<FinderTarget> finder;
        std::optional<Kind> error;
        std::optional<QUrl> folder;
        std::optional<QUrl> suggested;
    };
    const QUrl smithURL = QUrl::fromLocalFile(smith);
    // The longest line the panel's editor takes in, one over it (a word, or words on one line),
    // and 1 MiB in ordinary lines.
    const QString longest(NoteFieldRules::maxBodyLineLength, u'a');
    // One character over the limit, so together with the longest line it pins the limit exactly.
    const QString overlongWord = longest + u'a';
    // 11 characters 800 times, 8800 on a single line: spaces don't break a line, so this is
    // refused as one long word is.
    const QString overlongLine = QStringLiteral("Rang Jane. ").repeated(800);
    // The limit is on each line, not on the whole text: these lines have 24 characters each and
    // pass, however many there are.
    const QString megabyteInLines = QStringLiteral("Rang Jane re the estate.\n").repeated(1 << 15);
    // A selected file and a trusted window settle the folder, while a suggested window only fills
    // suggestedFolder and leaves folder empty for the user to confirm. An open picker is no
    // obstacle when the intent brings no text; with a prefill the same state gives
    // panelAlreadyOpen. In "word too long" the excess is on the second line, after a CR LF, so a
    // check of the first line alone would miss it.
    const Case cases[] = {
        {"matter given",
         {matter, {}, s("Rang Jane"), {}, s("7"), true, QStringLiteral("tok")},
         false,
         false,
         true,
         {},
         {},
         smithURL,
         {}},
        {"panel off but blank text",
         {matter, {}, s(" \n"), {}, {}, false, {}},
         false,
         false,
         true,
         {},
         {},
         smithURL,
         {}},
        {"selected file in the file manager",
         {{}, {}, s("x"), {}, {}, true, {}},
         false,
         false,
         true,
         FinderTarget::fromSelection(QUrl::fromLocalFile(file)),
         {},
         smithURL,
         {}},
        {"trusted window",
         {{}, {}, {}, {}, {}, true, {}},
         false,
         false,
         true,
         FinderTarget::fromWindow(FinderFolderLookup::trusted(smithURL)),
         {},
         smithURL,
         {}},
        {"suggested window",
         {{}, {}, {}, {}, {}, true, {}},
         false,
         false,
         true,
         FinderTarget::fromWindow(FinderFolderLookup::suggested(smithURL)),
         {},
         {},
         smithURL},
        {"nothing known: the picker", {{}, {}, {}, {}, {}, true, {}}, false, false, true, {}, {}, {}, {}},
        {"picker open, nothing to lose", {{}, {}, {}, {}, {}, true, {}}, false, true, true, {}, {}, {}, {}},
        {"picker open with a prefill",
         {{}, {}, s("Rang"), {}, {}, true, {}},
         false,
         true,
         true,
         {},
         Kind::panelAlreadyOpen,
         {},
         {}},
        {"panel open", {matter, {}, {}, {}, {}, true, {}}, true, false, true, {}, Kind::panelAlreadyOpen, {}, {}},
        {"no presenter", {matter, {}, {}, {}, {}, true, {}}, false, false, false, {}, Kind::panelUnavailable, {}, {}},
        {"longest line", {matter, {}, longest, {}, {}, true, {}}, false, false, true, {}, {}, smithURL, {}},
        {"1 MiB in lines", {matter, {}, megabyteInLines, {}, {}, true, {}}, false, false, true, {}, {}, smithURL, {}},
        {"word too long",
         {matter, {}, u"Rang\r\n"_s + overlongWord, {}, {}, true, {}},
         false,
         false,
         true,
         {},
         Kind::lineTooLong,
         {},
         {}},
        {"line too long",
         {matter, {}, overlongLine, {}, {}, true, {}},
         false,
         false,
         true,
         {},
         Kind::lineTooLong,
         {},
         {}},
        {"bad duration",
         {matter, {}, {}, {}, s("fortnight"), true, {}},
         false,
         false,
         true,
         {},
         Kind::invalidDuration,
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new presenter for each case, so openings and tokens hold only what this run did.
        f.presenter = FakeNotePanelPresenting();
        f.presenter.panelVisible = c.panelVisible;
        f.presenter.pickerVisible = c.pickerVisible;
        f.hasPresenter = c.hasPresenter;
        f.finder = c.finder;
        const IntentOutcome outcome = run(c.intent);
        if (c.error) {
            ASSERT_FALSE(outcome);
            // A failed outcome carries either an error or a request for a value, so the error is
            // checked for before its kind is read.
            ASSERT_TRUE(outcome.error().error());
            EXPECT_EQ(outcome.error().error()->kind(), *c.error);
            EXPECT_TRUE(f.presenter.openings.isEmpty());
            continue;
        }
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome.value().dialog, QStringLiteral("Opened a new file note in Quillane."));
        ASSERT_EQ(f.presenter.openings.size(), 1);
        const auto &opening = f.presenter.openings.first();
        EXPECT_EQ(opening.folder, c.folder);
        EXPECT_EQ(opening.suggestedFolder, c.suggested);
        EXPECT_EQ(opening.prefill.bodyText, c.intent.text); // untrimmed
        EXPECT_EQ(opening.prefill.durationText, c.intent.duration);
        // Brought forward exactly once, with the intent's token passed on even when it is empty.
        EXPECT_EQ(f.presenter.tokens, QStringList{c.intent.activationToken});
    }
    EXPECT_TRUE(f.recent.load().isEmpty()); // the panel road saves nothing
}

TEST_F(CreateFileNoteIntentTest, DirectRoadSavesEvenWithThePanelOpen)
{
    // The same state makes the panel road fail with panelAlreadyOpen; the direct road doesn't
    // touch the panel and must not be stopped by it.
    f.presenter.panelVisible = true;
    CreateFileNoteIntent intent{matter, {}, s("Rang Jane"), s("Call with agent"), {}, false, {}};
    const IntentOutcome outcome = run(intent);
    ASSERT_TRUE(outcome) << (outcome.error().error() ? outcome.error().error()->errorDescription().toStdString() : "");
    // Today's date, a two-digit number that is 01 for the first note, the note type and then the
    // description.
    const QString name = QDate::currentDate().toString(Qt::ISODate)
                         + QStringLiteral(" 01 File Note - Call with agent.pdf");
    EXPECT_EQ(outcome.value().dialog, QStringLiteral("Saved ") + name
                                          + QStringLiteral(" to SMITH John \u2013 Estate of \u203A Correspondence."));
    EXPECT_EQ(outcome.value().value.toObject().value(QStringLiteral("title")).toString(),
              QStringLiteral("013456 SMITH John \u2014 File Note \u2014 Call with agent"));
    // The note is filed in the matter's Correspondence subfolder, and is the only file there.
    EXPECT_EQ(IntentFixture::files(smith + QStringLiteral("/Correspondence")), QStringList{name});
    EXPECT_TRUE(f.presenter.openings.isEmpty());
}

TEST_F(CreateFileNoteIntentTest, DirectRoadAsksForTheMatterWhenNoneIsKnown)
{
    // The same folder is both remembered as recent and suggested by the window. Neither is enough
    // to save into without asking; it is offered as an option, and only once.
    RecentMatterFolders::remember(QUrl::fromLocalFile(smith), f.store);
    f.finder = FinderTarget::fromWindow(FinderFolderLookup::suggested(QUrl::fromLocalFile(smith)));
    const IntentOutcome outcome = run({{}, {}, s("Rang Jane"), {}, {}, false, {}});
    ASSERT_FALSE(outcome);
    const IntentValueRequest *ask = outcome.error().valueRequest();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->parameter, QStringLiteral("matter"));
    EXPECT_EQ(ask->question, QStringLiteral("Which matter is the note for?"));
    ASSERT_EQ(ask->options.size(), 1);
    EXPECT_EQ(ask->options.first().id, smith);
    EXPECT_TRUE(f.recent.load().isEmpty());

    // A trusted window answers the question by itself: the same intent now saves with no matter
    // given.
    f.finder = FinderTarget::fromWindow(FinderFolderLookup::trusted(QUrl::fromLocalFile(smith)));
    EXPECT_TRUE(run({{}, {}, s("Rang Jane"), {}, {}, false, {}}));
}

TEST_F(CreateFileNoteIntentTest, AnUnknownNoteTypeFallsBackToTheDefault)
{
    // A newly created id can't match a type in the settings, which is the state of a shortcut kept
    // after its note type was removed.
    CreateFileNoteIntent intent{
        matter, NoteTypeEntity{QUuid::createUuid(), QStringLiteral("Deleted")}, s("Rang"), {}, {}, false, {}};
    ASSERT_TRUE(run(intent));
    // The record must carry the default type's id, not the unknown one from the intent.
    EXPECT_EQ(f.recent.load().first().noteTypeID, f.settings.defaultNoteType().id());
}

} // namespace
