/*
 * Drives a Markdown text editor the way a user would, with real key clicks, input method events,
 * the clipboard and the context menu, then checks the body text, the selection, the undo history
 * and the styling laid over it. The tests share a fixture that puts the editor in a shown, focused
 * window, and a second fixture builds on it to add a spell checker and timers moved by hand.
 * Styling and spelling marks are read from each line's layout, as they are no part of the text.
 * Much of what is checked is a rule about quantity: one change told for each act, one undo step
 * for each command, one restyled line for each key. Insertions that break a limit of line length,
 * body length or height must leave text and history untouched.
 */
#include "VellumcraftUI/MarkdownTextEditor.h"
#include "Vellumcraft/NoteFieldRules.h"
#include "VellumcraftUI/MarkdownHighlighter.h"
#include "platform/core/Clock.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WordColumn.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeSpellChecker.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace quillane;
using MarkdownEditing::Range;
using testsupport::waitUntil;
using namespace Qt::StringLiterals;

// A window holding a line edit (somewhere else for the focus to be) above the editor, as in the
// panel.
class EditorFixture : public ::testing::Test
{
public:
    // The order matters: the window has to be shown and active before a widget in it can take the
    // focus, and both arrive through the event loop, so each is waited for. Keys sent before that
    // could miss the editor's focus handling.
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        editor = new MarkdownTextEditor(&controller, &window);
        layout->addWidget(editor);
        window.resize(480, 360);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        view()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return view()->hasFocus(); }));
    }

    FormattingTextView *view() const { return editor->textView(); }

    // The format the highlighter gave the character at a body position.
    QTextCharFormat formatAt(qsizetype position) const
    {
        // Positions count from the start of the body, format ranges from the start of their line.
        // In "plain\n**b**" position 8 falls in the block that starts at 6, so its offset is 2,
        // the letter b.
        const QTextBlock block = view()->document()->findBlock(int(position));
        const int offset = int(position) - block.position();
        QTextCharFormat format;
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            // Ranges are half open, so the character just past a run doesn't get its format. Where
            // ranges overlap they are merged in order, and a later one wins on a property both
            // set.
            if (offset >= range.start && offset < range.start + range.length)
                format.merge(range.format);
        }
        return format;
    }

    // A length of zero places the caret without selecting anything.
    void select(qsizetype location, qsizetype length = 0) { view()->setSelectedRange({location, length}); }
    // Types the text key by key; line feeds as Return, other characters beyond ASCII as key
    // events carrying the text.
    void type(const QString &text)
    {
        // Works by UTF-16 unit, so each character beyond the basic plane would reach the editor as
        // two separate key events.
        for (QChar c : text) {
            if (c == u'\n') {
                key(Qt::Key_Return);
            } else if (c.unicode() < 0x80) {
                QTest::keyClick(view(), c.toLatin1());
            } else {
                // QTest::keyClick takes a plain char, which can't carry these characters. The text
                // of the event is what is to be inserted; the key code says nothing.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(view(), &press);
            }
        }
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(view(), k, mods); }

    QWidget window;
    QLineEdit *other = nullptr;
    MarkdownTextEditor::Controller controller;
    MarkdownTextEditor *editor = nullptr;
};

TEST_F(EditorFixture, TypingReachesTheBoundTextAndIsStyledAsItGoes)
{
    QSignalSpy changes(editor, &MarkdownTextEditor::textChanged);
    type(QStringLiteral("**a*"));
    EXPECT_EQ(editor->text(), QStringLiteral("**a*"));
    // One signal for each of the four keys, each carrying the whole text so far.
    EXPECT_EQ(changes.count(), 4);
    EXPECT_EQ(changes.last().at(0).toString(), QStringLiteral("**a*"));
    // Position 2 is the letter a. One closing asterisk doesn't match the two that open, so no span
    // exists yet.
    EXPECT_NE(formatAt(2).fontWeight(), QFont::Bold);

    // The second closing asterisk makes the span: bold letter, dimmed markers.
    type(QStringLiteral("*"));
    EXPECT_EQ(formatAt(2).fontWeight(), QFont::Bold);
    // Dimming shows as a foreground colour of the run's own; plain text has none and takes the
    // view's colour. The other tests tell dimmed characters by the same property.
    EXPECT_TRUE(formatAt(0).hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_TRUE(formatAt(4).hasProperty(QTextFormat::ForegroundBrush));

    // Deleting one asterisk puts the plain style back.
    key(Qt::Key_Backspace);
    EXPECT_EQ(editor->text(), QStringLiteral("**a*"));
    EXPECT_NE(formatAt(2).fontWeight(), QFont::Bold);
    EXPECT_FALSE(formatAt(0).hasProperty(QTextFormat::ForegroundBrush));
}

// Every change is told with the stretch it replaced: put in place of that stretch of the text
// before, it gives the text after. A key's stretch is the key alone, so a copy of a long body can
// follow the typing without taking the whole text at every key.
TEST_F(EditorFixture, EachChangeIsToldAsTheStretchItReplaced)
{
    using Change = MarkdownTextEditor::Change;
    // A copy kept up to date from the told changes alone. It starts empty, as the new editor does,
    // so the very first change already has to fit.
    QString followed;
    QList<Change> told;
    QObject::connect(editor, &MarkdownTextEditor::textEdited, editor, [&](const QString &text, Change change) {
        // Both bounds are checked before the replacement reads through a raw pointer. A failure
        // here leaves the lambda only, and the comparison after the act then fails as well.
        ASSERT_LE(change.position + change.removed, followed.size());
        ASSERT_LE(change.position + change.added, text.size());
        followed.replace(change.position, change.removed, text.constData() + change.position, change.added);
        told.append(change);
    });
    struct Case
    {
        const char *name;
        std::function<void()> act;
        // Without a stretch the case still checks that the change turns the old text into the new
        // one; only its exact extent is left open.
        std::optional<Change> stretch; // when the change is known to the letter
    };
    // One character over the limit for a line, which puts the editor in the state where it only
    // shows the text.
    const QString longLine(NoteFieldRules::maxBodyLineLength + 1, u'w');
    // The cases run in order on one editor, each starting from the text the last one left. The
    // first text has 21 characters but adds 20, because CR LF becomes one line feed. Backspace at
    // 9 then takes the character at 8, leaving "- one\ntw three\nfours"; typing X over the 6
    // characters from 3 gives "- oXthree\nfours"; and the paste over "- " puts in the 5 characters
    // "a\n- b", which makes the line that Return continues with "\n- ".
    const Case cases[] = {
        {"a text from outside", [&] { editor->setText(u"- one\r\ntwo three\nfour"_s); }, Change{0, 0, 20}},
        {"a key at the end", [&] { select(20), type(u"s"_s); }, Change{20, 0, 1}},
        {"a key taken back in the middle", [&] { select(9), key(Qt::Key_Backspace); }, Change{8, 1, 0}},
        {"a selection over a line break typed over", [&] { select(3, 6), type(u"X"_s); }, Change{3, 6, 1}},
        {"lines pasted over a selection",
         [&] {
             QApplication::clipboard()->setText(u"a\r\n- b"_s);
             select(0, 2), view()->paste();
         },
         Change{0, 2, 5}},
        {"Return continuing a list", [&] { select(5), key(Qt::Key_Return); }, Change{5, 0, 3}},
        {"undone", [&] { view()->undo(); }, Change{5, 3, 0}},
        {"redone", [&] { view()->redo(); }, Change{5, 0, 3}},
        {"a word made bold", [&] { select(0, 1), controller.toggleBold(); }, std::nullopt},
        {"a line too long, only shown", [&] { editor->setText(longLine); }, std::nullopt},
        {"a text that fits again", [&] { editor->setText(u"short"_s); }, std::nullopt},
        {"a key after it", [&] { select(5), type(u"r"_s); }, Change{5, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        c.act();
        // One act is one change, even where a command writes in two places, as bold does with a
        // marker on either side of the word.
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(followed == editor->text());
        // While a text is only shown, the view holds a shortened form of it, so the two can't be
        // compared then.
        EXPECT_TRUE(editor->isShownOnly() || editor->text() == view()->string());
        if (c.stretch) {
            EXPECT_EQ(told.last(), *c.stretch);
        }
    }
    // Restyling changes no letter and is told of as no change.
    told.clear();
    // Reapplying formats makes the document announce changes of its own, which must not be passed
    // on as edits.
    editor->highlighter()->rehighlight();
    EXPECT_TRUE(told.isEmpty());
}

// One character to look at in a text and the style it should have. The position is a UTF-16 index
// into the whole text, not into its line.
struct StyleCase
{
    const char16_t *text;
    qsizetype position;
    bool bold;
    bool italic;
    bool dimmed;
};

TEST_F(EditorFixture, StylesEachKindOfRun)
{
    // In "## a *b*" position 5 is the opening asterisk and 6 the letter. The heading makes both
    // bold, while italic falls on the letter and dimming on the marker, so the styles have to add
    // up rather than replace each other.
    const StyleCase cases[] = {
        {u"**bold**", 2, true, false, false},
        {u"**bold**", 0, false, false, true},
        {u"*it*", 1, false, true, false},
        {u"***both***", 3, true, true, false},
        {u"# Title", 2, true, false, false},
        {u"# Title", 0, false, false, true},
        // Inside a heading, italic stays italic and turns bold; the markers turn bold too.
        {u"## a *b*", 6, true, true, false},
        {u"## a *b*", 5, true, false, true},
        {u"  - item", 2, false, false, true},
        {u"  - item", 4, false, false, false},
        {u"12. item", 0, false, false, true},
        // The second line is styled on its own.
        {u"plain\n**b**", 8, true, false, false},
        {u"plain\n**b**", 2, false, false, false},
    };
    for (const StyleCase &c : cases) {
        editor->setText(QString::fromUtf16(c.text));
        const QTextCharFormat format = formatAt(c.position);
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " @" + std::to_string(c.position));
        EXPECT_EQ(format.fontWeight() == QFont::Bold, c.bold);
        EXPECT_EQ(format.fontItalic(), c.italic);
        // All three properties are checked in every case, so a style that spills over onto a
        // neighbouring character fails too.
        EXPECT_EQ(format.hasProperty(QTextFormat::ForegroundBrush), c.dimmed);
    }
    // The list marker is dimmed less than the emphasis markers.
    editor->setText(QStringLiteral("- **a**"));
    // Position 0 is the hyphen and 2 the first asterisk. Opacity is compared, so the colours
    // themselves may change as long as the list marker stays the stronger.
    EXPECT_GT(formatAt(0).foreground().color().alphaF(), formatAt(2).foreground().color().alphaF());
}

// The text and caret before Return is pressed, and both after it. The modifiers also choose which
// of the two Return keys is sent.
struct ReturnCase
{
    const char16_t *text;
    qsizetype caret;
    Qt::KeyboardModifiers modifiers;
    const char16_t *expected;
    qsizetype expectedCaret;
};

TEST_F(EditorFixture, ReturnContinuesListsAndOtherwiseBreaksTheLine)
{
    // In the first case the new line repeats the two-space indent and counts on from 3 to 4: nine
    // characters, a line feed and "  4. " put the caret at 15. Splitting "- milk and eggs" at 6
    // keeps the space before "and", hence two spaces after the new marker. With the caret at 1,
    // inside the marker itself, the line is only broken and no list item begins.
    const ReturnCase cases[] = {
        {u"  3. eggs", 9, Qt::NoModifier, u"  3. eggs\n  4. ", 15},
        {u"- milk", 6, Qt::NoModifier, u"- milk\n- ", 9},
        {u"- milk and eggs", 6, Qt::NoModifier, u"- milk\n-  and eggs", 9},
        // An empty item ends the list.
        {u"- milk\n- ", 9, Qt::NoModifier, u"- milk\n", 7},
        {u"plain", 5, Qt::NoModifier, u"plain\n", 6},
        {u"- milk", 1, Qt::NoModifier, u"-\n milk", 2},
        // Shift+Return makes a line feed, never a U+2028 line separator.
        {u"- milk", 6, Qt::ShiftModifier, u"- milk\n- ", 9},
        {u"plain", 5, Qt::ShiftModifier, u"plain\n", 6},
        {u"3. x", 4, Qt::KeypadModifier, u"3. x\n4. ", 8},
    };
    for (const ReturnCase &c : cases) {
        editor->setText(QString::fromUtf16(c.text));
        select(c.caret);
        // Qt reports the keypad's key as Key_Enter and the main one as Key_Return, so an editor
        // that handled one of them alone would fail the keypad case.
        QTest::keyClick(view(), c.modifiers & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, c.modifiers);
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(editor->text(), QString::fromUtf16(c.expected));
        EXPECT_EQ(view()->selectedRange(), (Range{c.expectedCaret, 0}));
    }
}

// The selection follows the word, not its old position. Bold puts two characters before it, so 4
// becomes 6 while the length stays 4; italic puts one, giving 5. Since the word stays selected,
// the same key pressed again finds the markers around it and takes them off.
TEST_F(EditorFixture, BoldOverASelectionKeepsTheWordsSelected)
{
    editor->setText(QStringLiteral("one word two"));
    select(4, 4);
    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("one **word** two"));
    EXPECT_EQ(view()->selectedRange(), (Range{6, 4}));
    EXPECT_EQ(formatAt(6).fontWeight(), QFont::Bold);

    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("one word two"));
    EXPECT_EQ(view()->selectedRange(), (Range{4, 4}));

    key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("one *word* two"));
    EXPECT_EQ(view()->selectedRange(), (Range{5, 4}));
}

// Bold and italic switch off again: the command on the empty pair it just opened takes the pair
// away, in one undo step, and a selection the command wrapped is unwrapped.
TEST_F(EditorFixture, TheSecondCommandSwitchesTheStyleOff)
{
    for (const auto &[k, pair] :
         {std::pair{Qt::Key_B, QStringLiteral("****")}, std::pair{Qt::Key_I, QStringLiteral("**")}}) {
        // Giving a text from outside also begins a new undo history, so the undos of one round
        // can't reach into the round before.
        editor->setText(QString());
        type(QStringLiteral("Call "));
        key(k, Qt::ControlModifier);
        EXPECT_EQ(editor->text(), QStringLiteral("Call ") + pair);
        key(k, Qt::ControlModifier);
        EXPECT_EQ(editor->text(), QStringLiteral("Call "));
        // The caret is back at 5, after the space, where it stood before the pair was opened.
        EXPECT_EQ(view()->selectedRange(), (Range{5, 0}));
        type(QStringLiteral("back"));
        EXPECT_EQ(editor->text(), QStringLiteral("Call back"));
        // The first undo takes back "back" as one run of typing. The next brings the empty pair
        // back, which shows that its removal was a step apart from both its opening and the typing
        // that followed.
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(editor->text(), QStringLiteral("Call "));
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(editor->text(), QStringLiteral("Call ") + pair);
    }
}

// A text typed by key, a selection in it, one command and the text expected after it. The command
// receives the fixture, so it can be a key press as well as a call to the controller.
struct CommandCase
{
    const char *name;
    QString typed;
    Range selection;
    std::function<void(EditorFixture &)> command;
    QString after;
};

// Adds nothing to the fixture; it only gathers the undo tests in a suite of their own.
class EditorUndoTest : public EditorFixture
{};

TEST_F(EditorUndoTest, OneUndoTakesBackOneCommandAndNothingTypedBeforeOrAfter)
{
    // A fixed time of day makes the stamp predictable: the case below expects 14:05 in its text.
    FakeClock clock(QDateTime(QDate(2026, 1, 8), QTime(14, 5)));
    controller.clock = &clock;
    controller.timeFormat = LayoutConstants::TimeFormat::twentyFourHour;

    // The cases cover the forms an edit takes: markers on both sides of a selection, an empty pair
    // at a bare caret, a prefix on several lines, and an insertion that brings its own line feed.
    // Each has to be a single step.
    const CommandCase cases[] = {
        {"ctrl+b",
         QStringLiteral("buy milk"),
         {4, 4},
         [](EditorFixture &f) { f.key(Qt::Key_B, Qt::ControlModifier); },
         QStringLiteral("buy **milk**")},
        {"ctrl+i at caret",
         QStringLiteral("buy milk"),
         {8, 0},
         [](EditorFixture &f) { f.key(Qt::Key_I, Qt::ControlModifier); },
         QStringLiteral("buy milk**")},
        {"list",
         QStringLiteral("milk\neggs"),
         {0, 9},
         [](EditorFixture &f) { f.controller.toggleList(); },
         QStringLiteral("- milk\n- eggs")},
        {"timestamp",
         QStringLiteral("called"),
         {6, 0},
         [](EditorFixture &f) { f.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier); },
         QStringLiteral("called\n14:05 \u2014 ")},
        {"return in a list",
         QStringLiteral("- milk"),
         {6, 0},
         [](EditorFixture &f) { f.key(Qt::Key_Return); },
         QStringLiteral("- milk\n- ")},
    };
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        editor->setText(QString());
        // Typed rather than set, so that there is typing in the history with which the command
        // could wrongly merge. A text from outside would leave nothing to undo.
        type(c.typed);
        select(c.selection.location, c.selection.length);
        c.command(*this);
        ASSERT_EQ(editor->text(), c.after);
        // Typing after the command is a step of its own too.
        select(c.after.size());
        type(QStringLiteral("zz"));
        // Three presses walk the history. The first undo takes "zz" alone, the second the command
        // alone, and the redo puts the command back without the "zz".
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(editor->text(), c.after);
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(editor->text(), c.typed);
        key(Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_EQ(editor->text(), c.after);
    }
}

TEST_F(EditorUndoTest, AnInsertionAfterBreakingCoalescingIsItsOwnStep)
{
    type(QStringLiteral("spoken"));
    // Insertions that follow directly on one another may merge into one undo step, so without this
    // call the undo could take "spoken" away along with " words".
    view()->breakUndoCoalescing();
    view()->insertText(QStringLiteral(" words"), view()->selectedRange());
    // The caret follows the insertion: six characters typed and six inserted make 12.
    EXPECT_EQ(view()->selectedRange(), (Range{12, 0}));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("spoken"));
}

TEST_F(EditorFixture, FormattingKeysBelongToTheEditorOnlyWhileItHasTheFocus)
{
    int windowShortcuts = 0;
    // The window claims the same key as the editor, and the counter shows which of them got it. Qt
    // first offers a key to the focused widget as a shortcut override, and a widget that doesn't
    // accept it loses the key to the shortcut.
    QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_B), &window);
    QObject::connect(&shortcut, &QShortcut::activated, [&] { ++windowShortcuts; });
    editor->setText(QStringLiteral("word"));
    select(0, 4);

    other->setFocus();
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    QTest::keyClick(other, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("word"));
    EXPECT_EQ(windowShortcuts, 1);

    view()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return view()->hasFocus(); }));
    select(0, 4);
    QTest::keyClick(view(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("**word**"));
    // Still 1 from the press in the line edit: the editor took this one for itself. Had both
    // acted, one press would have done two things.
    EXPECT_EQ(windowShortcuts, 1);

    // Other combinations go on to the window.
    QShortcut save(QKeySequence(Qt::CTRL | Qt::Key_Return), &window);
    int saves = 0;
    QObject::connect(&save, &QShortcut::activated, [&] { ++saves; });
    QTest::keyClick(view(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(editor->text(), QStringLiteral("**word**"));
    // Shift added to Ctrl+B makes another key altogether, so the editor may neither format nor
    // insert anything for it.
    QTest::keyClick(view(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("**word**"));
}

TEST_F(EditorFixture, ControllerCommandsBringTheFocusIntoTheEditor)
{
    editor->setText(QStringLiteral("word"));
    select(0, 4);
    other->setFocus();
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    // The selection outlives the loss of focus, so a command given from elsewhere in the window
    // still acts on the word chosen before.
    controller.toggleBold();
    EXPECT_TRUE(view()->hasFocus());
    EXPECT_EQ(editor->text(), QStringLiteral("**word**"));

    // With the editor gone, commands do nothing.
    delete editor;
    // The window would have deleted the editor as its child. Deleting it here takes it out of the
    // window first, and the pointer is cleared because it no longer leads anywhere.
    editor = nullptr;
    // The controller outlives the editor here, so its pointer to the view must be empty by now and
    // its commands must check it.
    EXPECT_EQ(controller.textView, nullptr);
    controller.toggleBold();
    controller.insertTimestamp();
}

// Text being composed belongs to the input method, not yet to the document: it lies in the line's
// layout, and the body doesn't contain it. An edit or a new style in that line could disturb the
// composition, so both wait until it ends.
TEST_F(EditorFixture, PreEditTextIsNeitherRestyledNorEditedByCommands)
{
    editor->setText(QStringLiteral("**a** b"));
    select(7);
    QInputMethodEvent composing(QStringLiteral("**x**"), {});
    QApplication::sendEvent(view(), &composing);
    ASSERT_TRUE(view()->hasMarkedText());
    EXPECT_EQ(editor->text(), QStringLiteral("**a** b"));

    // The line keeps its styling and nothing styles the composition itself.
    EXPECT_EQ(formatAt(2).fontWeight(), QFont::Bold);
    const QTextLayout *layout = view()->document()->firstBlock().layout();
    const int preeditStart = layout->preeditAreaPosition();
    for (const QTextLayout::FormatRange &range : layout->formats()) {
        // Two half-open stretches overlap when each begins before the other ends. The composition
        // is 5 characters long, and it would read as bold Markdown if it were styled like the
        // body.
        if (range.start < preeditStart + 5 && range.start + range.length > preeditStart) {
            EXPECT_NE(range.format.fontWeight(), QFont::Bold);
        }
    }

    // Commands and the time stamp leave the text alone while composing.
    key(Qt::Key_B, Qt::ControlModifier);
    controller.toggleList();
    controller.insertTimestamp();
    EXPECT_EQ(editor->text(), QStringLiteral("**a** b"));

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral(" **x**"));
    QApplication::sendEvent(view(), &commit);
    EXPECT_FALSE(view()->hasMarkedText());
    EXPECT_EQ(editor->text(), QStringLiteral("**a** b **x**"));
    // The seven characters of "**a** b" are followed by a space and two asterisks, so the x stands
    // at 10. It gets its style once the text is committed.
    EXPECT_EQ(formatAt(10).fontWeight(), QFont::Bold);
}

TEST_F(EditorFixture, TextCommittedWhileStillComposingIsStyledWhenTheCompositionEnds)
{
    editor->setText(QStringLiteral("**a*"));
    select(4);
    // The input method commits the closing asterisk and goes on composing after it.
    QInputMethodEvent partly(QStringLiteral("ka"), {});
    // A single event can both commit text and carry the next composition, so the body changes here
    // while composing goes on.
    partly.setCommitString(QStringLiteral("*"));
    QApplication::sendEvent(view(), &partly);
    ASSERT_TRUE(view()->hasMarkedText());
    EXPECT_EQ(editor->text(), QStringLiteral("**a**"));
    // The body already holds a whole bold span, but the style is held back until the composition
    // is over.
    EXPECT_NE(formatAt(2).fontWeight(), QFont::Bold);

    QInputMethodEvent done;
    done.setCommitString(QStringLiteral("\u304B"));
    QApplication::sendEvent(view(), &done);
    EXPECT_EQ(editor->text(), QStringLiteral("**a**\u304B"));
    // The commit adds a letter after the span, yet the span itself must be styled now. Restyling
    // that was put off may not be forgotten.
    EXPECT_EQ(formatAt(2).fontWeight(), QFont::Bold);
}

// The format is optional: a case without one would ask for the locale's short time, as the end of
// the test does.
struct StampCase
{
    const char16_t *text;
    qsizetype caret;
    std::optional<LayoutConstants::TimeFormat> format;
    const char16_t *expected;
};

TEST_F(EditorFixture, TimestampBeginsALineInTheChosenFormat)
{
    FakeClock clock(QDateTime(QDate(2026, 1, 8), QTime(14, 5)));
    controller.clock = &clock;
    // The stamp has to begin a line. At the start of an empty text or just after a line feed it
    // goes in as it is, while after "rang" or in the middle of the word it first breaks the line.
    const StampCase cases[] = {
        {u"", 0, LayoutConstants::TimeFormat::twentyFourHour, u"14:05 \u2014 "},
        {u"rang", 4, LayoutConstants::TimeFormat::twentyFourHour, u"rang\n14:05 \u2014 "},
        {u"rang\n", 5, LayoutConstants::TimeFormat::twentyFourHour, u"rang\n14:05 \u2014 "},
        {u"rang", 2, LayoutConstants::TimeFormat::twelveHour, u"ra\n2:05 pm \u2014 ng"},
    };
    for (const StampCase &c : cases) {
        editor->setText(QString::fromUtf16(c.text));
        select(c.caret);
        controller.timeFormat = c.format;
        controller.insertTimestamp();
        EXPECT_EQ(editor->text(), QString::fromUtf16(c.expected));
        // The caret belongs right after the stamp, so what stood behind the old caret is counted
        // back from the end. For "rang" at 2 the result has 15 characters, of which "ng" follows
        // the caret, giving 15 - (4 - 2) = 13.
        const qsizetype end = QString::fromUtf16(c.expected).size() - (QString::fromUtf16(c.text).size() - c.caret);
        EXPECT_EQ(view()->selectedRange(), (Range{end, 0}));
    }
    // No format: the locale's short time.
    editor->setText(QString());
    controller.timeFormat.reset();
    controller.insertTimestamp();
    // The expected text is worked out with the locale of the machine the test runs on, so it holds
    // under any regional setting.
    EXPECT_EQ(editor->text(), QLocale().toString(QTime(14, 5), QLocale::ShortFormat) + QStringLiteral(" \u2014 "));
}

TEST_F(EditorFixture, TextFromOutsideClampsTheSelectionAndStartsAFreshHistory)
{
    type(QStringLiteral("some text typed here, long enough for a caret at fifty chars"));
    // The typed text has 60 characters, so the caret stands inside it, not at its end. The text
    // that follows has 10, and the caret is brought back to 10.
    select(50);
    editor->setText(QStringLiteral("0123456789"));
    EXPECT_EQ(view()->selectedRange(), (Range{10, 0}));
    EXPECT_FALSE(view()->document()->isUndoAvailable());
    type(QStringLiteral("x"));
    key(Qt::Key_Z, Qt::ControlModifier);
    // Undo stops at the text given from outside and can't bring back what was typed before it,
    // which belonged to another text.
    EXPECT_EQ(editor->text(), QStringLiteral("0123456789"));

    // The same text again changes nothing, not even the history.
    type(QStringLiteral("y"));
    // Connected after the key, so it counts only what giving the same text again does. A binding
    // that echoes the editor's own text back must not cost the user the undo history.
    QSignalSpy changes(editor, &MarkdownTextEditor::textChanged);
    editor->setText(QStringLiteral("0123456789y"));
    EXPECT_TRUE(view()->document()->isUndoAvailable());
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(EditorFixture, ACaretAtTheEndStaysAtTheEndOfTextFromOutside)
{
    // A new editor's caret stands at the end of its empty text: the text the panel opens with (a
    // draft, a template, the note being amended) then has typing follow it, not precede it.
    const struct
    {
        const char *name;
        QString before;
        qsizetype caret;
        QString after;
        // A caret at the end moves to the new end, whether that lies further on or further back. A
        // caret inside keeps its position, as with 4 in both texts of the last case.
        Range expected;
    } cases[] = {
        {"empty", QString(), 0, u"Rang Jane.\n\nAbout the lease."_s, {28, 0}},
        {"at the end", u"Rang"_s, 4, u"Rang Jane."_s, {10, 0}},
        {"at the end, shorter", u"Rang Jane."_s, 10, u"Rang"_s, {4, 0}},
        {"inside", u"Rang Jane."_s, 4, u"Rang Jane about the lease."_s, {4, 0}},
    };
    for (const auto &c : cases) {
        editor->setText(c.before);
        select(c.caret);
        editor->setText(c.after);
        EXPECT_EQ(view()->selectedRange(), c.expected) << c.name;
        // Holds for each of these texts: moving the caret along leaves no step behind that could
        // be undone.
        EXPECT_FALSE(view()->document()->isUndoAvailable()) << c.name;
    }

    editor->setText(QString());
    editor->setText(u"Labor."_s);
    type(u" Typed."_s);
    EXPECT_EQ(editor->text(), u"Labor. Typed."_s);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), u"Labor."_s);

    // Putting the caret at the end of a long text doesn't lay the whole text out on the way.
    editor->setText(QString());
    QString pages;
    for (int line = 0; line < 4000; ++line)
        pages += u"A line of a long body, one of many.\n"_s;
    editor->setText(pages);
    EXPECT_EQ(view()->selectedRange(), (Range{pages.size(), 0}));
    // The body ends with a line feed, so its last block is empty and the one before holds the last
    // words. A block has no lines until it is laid out, so a count of zero shows that placing the
    // caret did not force 4000 lines through the layout.
    EXPECT_EQ(view()->document()->lastBlock().previous().layout()->lineCount(), 0);
}

TEST_F(EditorFixture, BodyComesBackExactlyAsWritten)
{
    // No-break spaces (between a number and its unit), a line separator and tabs survive; typed
    // no-break spaces too.
    const QString body = QStringLiteral("10\u00A0km\tby car\n\n\u2028- a\u00A0b\n");
    editor->setText(body);
    EXPECT_EQ(editor->text(), body);
    EXPECT_EQ(view()->string(), body);
    select(0);
    type(QStringLiteral("\u00A0"));
    EXPECT_EQ(editor->text(), u'\u00A0' + body);
}

// Position 6 lies right after the d of bold and still counts as bold, while 8 is past the closing
// markers and is plain. The style is that of the place where the next letter would go.
TEST_F(EditorFixture, CaretStyleIsReportedLater)
{
    QList<std::pair<bool, bool>> reported;
    controller.onCaretStyleChange = [&](bool bold, bool italic) { reported.append({bold, italic}); };
    editor->setText(QStringLiteral("**bold** *it* plain"));
    const struct
    {
        qsizetype caret;
        std::pair<bool, bool> style;
    } cases[] = {{6, {true, false}}, {8, {false, false}}, {11, {false, true}}, {17, {false, false}}};
    for (const auto &c : cases) {
        reported.clear();
        select(c.caret);
        // Calling back from inside the selection change would let the host change the editor in
        // the middle of its own update.
        EXPECT_TRUE(reported.isEmpty()) << "reported synchronously";
        ASSERT_TRUE(waitUntil([&] { return !reported.isEmpty(); }));
        // Only the last report counts; how many come for one caret move is left open.
        EXPECT_EQ(reported.last(), c.style) << "caret " << c.caret;
    }
}

TEST_F(EditorFixture, FocusFollowsTheBoundValue)
{
    // Watches before the focus moves, so that the single change to unfocused is caught and
    // counted.
    QSignalSpy focus(editor, &MarkdownTextEditor::isFocusedChanged);
    other->setFocus();
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    EXPECT_FALSE(editor->isFocused());
    ASSERT_EQ(focus.count(), 1);

    editor->setFocused(true);
    // A host may set this while it is still updating its own state, so the focus doesn't move
    // within the call.
    EXPECT_FALSE(view()->hasFocus()) << "the focus moves on a later turn";
    ASSERT_TRUE(waitUntil([&] { return view()->hasFocus(); }));
    EXPECT_TRUE(editor->isFocused());

    // False leaves the focus where it is.
    editor->setFocused(false);
    // Runs whatever a false value might have queued. Without it the check would pass before a
    // delayed loss of focus could happen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view()->hasFocus());
}

TEST_F(EditorFixture, ReadsAsNoteContentToScreenReaders)
{
    // Asks for the view rather than the editor around it, since the view is what takes the focus
    // and so what a screen reader announces.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(view());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Note content"));
    EXPECT_TRUE(accessible->state().editable);
}

// Work for a key must not grow with the body. One letter restyles its own line; Return may add two
// more, the halves of the line it splits, which makes at most 3 since the first count.
TEST_F(EditorFixture, AKeystrokeRestylesOnlyItsLine)
{
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("- item **%1** of the list").arg(i);
    editor->setText(lines.join(u'\n'));
    auto *highlighter = view()->document()->findChild<MarkdownHighlighter *>();
    ASSERT_NE(highlighter, nullptr);
    select(view()->document()->findBlockByNumber(150).position() + 4);
    const qint64 before = highlighter->restyledBlockCount();
    type(QStringLiteral("x"));
    EXPECT_EQ(highlighter->restyledBlockCount() - before, 1);
    key(Qt::Key_Return);
    EXPECT_LE(highlighter->restyledBlockCount() - before, 3);
}

// Line height and spacing belong to each paragraph, not to the document as a whole, so every way
// of making a paragraph has to carry them over: here a text from outside, the Return key and
// typing.
TEST_F(EditorFixture, ParagraphsKeepTheBodyParagraphStyle)
{
    editor->setText(QStringLiteral("one\ntwo"));
    select(7);
    key(Qt::Key_Return);
    type(QStringLiteral("three"));
    for (QTextBlock b = view()->document()->firstBlock(); b.isValid(); b = b.next()) {
        EXPECT_EQ(b.blockFormat().lineHeight(), 115);
        EXPECT_EQ(b.blockFormat().lineHeightType(), QTextBlockFormat::ProportionalHeight);
        EXPECT_EQ(b.blockFormat().bottomMargin(), 6);
    }
}

TEST_F(EditorFixture, PastedParagraphsTakeTheBodyParagraphStyle)
{
    editor->setText(QStringLiteral("one"));
    select(3);
    // Begins with a line feed, so the paste leaves "one" as it is and makes two paragraphs that
    // didn't exist before.
    QApplication::clipboard()->setText(QStringLiteral("\ntwo\nthree"));
    view()->paste();
    EXPECT_EQ(editor->text(), QStringLiteral("one\ntwo\nthree"));
    for (QTextBlock b = view()->document()->firstBlock(); b.isValid(); b = b.next()) {
        EXPECT_EQ(b.blockFormat().lineHeight(), 115);
        EXPECT_EQ(b.blockFormat().bottomMargin(), 6);
    }
}

// A body of the given length in one unbroken word, in one line of words, or in ordinary lines.
QString longBody(const char *kind, qsizetype length)
{
    QString text(length, u'a');
    // Leaves one solid word for "word". Otherwise each seventh character becomes a break, so words
    // have six letters. For "lines" every tenth break, at 69, 139 and so on, is a line feed, which
    // gives lines of 69 characters. The length comes out exactly as asked for in every form.
    for (qsizetype i = 6; qstrcmp(kind, "word") != 0 && i < length; i += 7)
        text[i] = qstrcmp(kind, "lines") == 0 && i % 70 == 69 ? u'\n' : u' ';
    return text;
}

// A line over the limit turns the editor into a viewer: the view shows a cut form, while the
// editor keeps the whole body, so that saving it loses nothing. The limit concerns a single line,
// not the body, so a mebibyte in ordinary lines stays editable.
TEST_F(EditorFixture, ABodyWithALineTooLongToTakeInIsOnlyShownAndKeptAsItIs)
{
    const qsizetype limit = NoteFieldRules::maxBodyLineLength;
    const qsizetype mebibyte = 1 << 20;
    // One over the limit after a CR LF line, cut inside a surrogate pair: the pair stays whole.
    const QString pairAtTheCut = u"Rang\r\n"_s + QString(limit - 1, u'a') + u"\U0001F600tail"_s;
    struct Case
    {
        const char *name;
        QString body;
        bool shownOnly;
    };
    // The limit itself still fits and one character more does not. In the surrogate case limit - 1
    // letters precede the pair, so a cut after exactly limit units would fall between its halves.
    const Case cases[] = {
        {"a word at the limit", longBody("word", limit), false},
        {"1 MiB in ordinary lines", longBody("lines", mebibyte), false},
        {"a word one over", longBody("word", limit + 1), true},
        {"a surrogate pair at the cut", pairAtTheCut, true},
        {"a 1 MiB word", longBody("word", mebibyte), true},
        {"a 1 MiB line of words", longBody("line", mebibyte), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        editor->setText(QStringLiteral("before"));
        QSignalSpy changes(editor, &MarkdownTextEditor::textChanged);
        editor->setText(c.body);
        // Drawing the window makes the view lay out what it shows, so a line that was not cut
        // short would cost its full price here.
        window.grab();
        EXPECT_EQ(editor->isShownOnly(), c.shownOnly);
        EXPECT_EQ(view()->isReadOnly(), c.shownOnly);
        EXPECT_EQ(editor->notice()->isVisible(), c.shownOnly);
        ASSERT_EQ(changes.count(), 1);
        // The whole body is told, not the cut form, and with its CR LF as it came, although that
        // text will not be edited.
        EXPECT_TRUE(changes.last().at(0).toString() == c.body);
        if (!c.shownOnly) {
            EXPECT_TRUE(view()->string() == c.body);
            continue;
        }
        EXPECT_TRUE(editor->notice()->text().startsWith(u"A line of this note is over"_s));
        const QString shown = view()->string();
        // The one character over the limit is the ellipsis that marks the cut.
        EXPECT_LE(NoteFieldRules::longestBodyLine(shown), limit + 1);
        EXPECT_TRUE(shown.endsWith(u'\u2026'));
        // Looks at the character just before the ellipsis: a high surrogate there would be half of
        // a split pair.
        EXPECT_FALSE(shown.at(shown.size() - 2).isHighSurrogate());

        // Neither keys nor commands change it: what is saved is the body as it came.
        select(0);
        type(QStringLiteral("x"));
        key(Qt::Key_Backspace);
        controller.toggleBold();
        controller.insertTimestamp();
        // Gives anything the keys or commands may have put off a turn to run, before the body is
        // compared.
        QCoreApplication::processEvents();
        EXPECT_TRUE(editor->text() == c.body);
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(view()->string(), shown);
    }

    // A body that fits makes the editor editable again.
    editor->setText(QStringLiteral("short"));
    // The state must not stick: the next text decides it afresh, and the notice goes with it.
    EXPECT_FALSE(editor->isShownOnly());
    EXPECT_FALSE(view()->isReadOnly());
    EXPECT_FALSE(editor->notice()->isVisible());
    select(5);
    type(QStringLiteral("r"));
    EXPECT_EQ(editor->text(), QStringLiteral("shortr"));
}

TEST_F(EditorFixture, AnInsertionWithALineTooLongIsRefusedAndSaysWhy)
{
    const qsizetype limit = NoteFieldRules::maxBodyLineLength;
    editor->setText(QStringLiteral("one\n"));
    select(4);
    // The first pasted line would fit and the second is one character over. The paste is refused
    // whole, so "two" doesn't go in either.
    QApplication::clipboard()->setText(u"two\n"_s + longBody("word", limit + 1));
    view()->paste();
    EXPECT_EQ(editor->text(), QStringLiteral("one\n"));
    // Nothing undoable remains, so the refusal came before the edit and was not an edit taken
    // back.
    EXPECT_FALSE(view()->document()->isUndoAvailable());
    ASSERT_TRUE(editor->notice()->isVisible());
    EXPECT_TRUE(editor->notice()->text().startsWith(u"Nothing was added"_s));
    // Spaces don't help: the limit counts the line as a whole, however many words it has. A caller
    // in code learns of the refusal by the false it gets.
    EXPECT_FALSE(view()->insertText(longBody("line", 1 << 20), view()->selectedRange()));
    EXPECT_EQ(editor->text(), QStringLiteral("one\n"));

    // A line at the limit goes in, and the notice goes with the change; typing may lengthen the
    // line past the limit.
    QApplication::clipboard()->setText(longBody("word", limit));
    view()->paste();
    EXPECT_EQ(editor->text(), u"one\n"_s + longBody("word", limit));
    EXPECT_FALSE(editor->notice()->isVisible());
    type(QStringLiteral("b"));
    // Four characters of "one\n", a line exactly at the limit and the b. A single key is let
    // through where a paste of the same line would be refused.
    EXPECT_EQ(editor->text().size(), 4 + limit + 1);
}

// A paste, a drop or a command's insertion that would make the body longer than it may be is
// refused before any of it goes in, whatever the selection it would replace; the host is told.
TEST_F(EditorFixture, AnInsertionMakingTheBodyTooLongIsRefusedAndTold)
{
    const qsizetype most = NoteFieldRules::maxBodyLength;
    editor->setText(QStringLiteral("one\ntwo"));
    QSignalSpy tooLong(editor, &MarkdownTextEditor::insertionTooLong);
    QSignalSpy changes(editor, &MarkdownTextEditor::textChanged);
    struct Case
    {
        const char *name;
        Range replaced;
        qsizetype length;
    };
    // Each case ends exactly one over the longest body, counting what the insertion replaces. Over
    // a selection of 3 in 7 characters 4 remain, and 4 + (most - 4 + 1) is most + 1.
    const Case cases[] = {
        {"after the text", {7, 0}, most - 7 + 1},
        {"over a selection", {0, 3}, most - 4 + 1},
        {"over the whole text", {0, 7}, most + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tooLong.clear();
        // Made of ordinary lines, so that no line is too long and the length of the body is the
        // one reason to refuse.
        const QString pasted = longBody("lines", c.length);
        QApplication::clipboard()->setText(pasted);
        select(c.replaced.location, c.replaced.length);
        view()->paste();
        EXPECT_EQ(tooLong.count(), 1);
        // The same text by the other way in: a call from code must be refused and told of just as
        // the paste was, so the count goes from 1 to 2.
        EXPECT_FALSE(view()->insertText(pasted, c.replaced));
        EXPECT_EQ(tooLong.count(), 2);
        EXPECT_EQ(editor->text(), QStringLiteral("one\ntwo"));
        EXPECT_TRUE(QApplication::clipboard()->text() == pasted);
    }
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(view()->document()->isUndoAvailable());
    // Not the refusal of a long line: the editor's own notice stays away.
    EXPECT_FALSE(editor->notice()->isVisible());
}

// The reckoning of a text's height is never short of the height the view lays the text out to,
// whatever its lines are made of, nor so tall that an ordinary note would be refused.
TEST_F(EditorFixture, TheReckonedHeightOfATextIsAtLeastItsLaidOutHeight)
{
    const QString prose = u"Rang the executor about the probate valuation of the house and the shares held with "
                          u"the broker, and agreed to write to the bank for the balances today."_s;
    struct Case
    {
        const char *name;
        QString text;
    };
    // Lines of many kinds, since a reckoning from character widths goes wrong in different ways:
    // very short and empty lines, the widest letters, a long line that wraps at words, tabs, and
    // bold or heading text that takes more room than plain.
    const Case cases[] = {
        {"one character a line", QString(u"a\n"_s).repeated(2000)},
        {"empty lines", QString(2000, u'\n')},
        {"a word column", wordcolumn::text(99, 200'000)},
        {"short identifiers", wordcolumn::text(15, 50'000)},
        {"wide letters", QString(QString(99, u'W') + u'\n').repeated(500)},
        {"prose", QString(prose + u'\n').repeated(500)},
        {"one long line of prose", prose.repeated(30)},
        {"tabs and no-break spaces", QString(u"Item\t12.00\u00a0AUD\tpaid\n"_s).repeated(1000)},
        {"Markdown", QString(u"## Heading\n- **bold** and *italic* item\n"_s).repeated(1000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        editor->setText(c.text);
        const QTextDocument *document = view()->document();
        // The layout's size includes the document margin above and below the text, so it is taken
        // off twice to compare text with text.
        const double laidOut = document->documentLayout()->documentSize().height() - 2 * document->documentMargin();
        const double reckoned = view()->wrappedTextHeight().of(c.text);
        EXPECT_GE(reckoned, laidOut);
        // The reckoning may be up to a tenth too tall: a text laid out to 10000 must be reckoned
        // between 10000 and 11000. If it were short, a text too tall to lay out could be let in.
        EXPECT_LE(reckoned, 1.1 * laidOut);
    }
}

// A paste, a drop or a command's insertion whose lines would reach further down than the view
// can lay out is refused before any of it goes in, however few characters it has: the text
// layout would never end. The old editor took the first two and never answered again.
TEST_F(EditorFixture, AnInsertionMakingTheBodyTooTallIsRefusedAndTold)
{
    editor->setText(QStringLiteral("one\ntwo"));
    QSignalSpy tooTall(editor, &MarkdownTextEditor::insertionTooTall);
    QSignalSpy tooLong(editor, &MarkdownTextEditor::insertionTooLong);
    QSignalSpy changes(editor, &MarkdownTextEditor::textChanged);
    const qint64 styledBefore = editor->highlighter()->restyledBlockCount();
    struct Case
    {
        const char *name;
        QString text;
        Range replaced;
    };
    // None of these is too long, so the height alone must refuse them. The first has 900,000
    // characters but 450,000 lines; the second leaves room for the 7 characters already there; the
    // last replaces the whole text, so nothing of the old height counts.
    const Case cases[] = {
        {"a column of one-character lines under a megabyte", QString(u"a\n"_s).repeated(450'000), {7, 0}},
        {"short identifiers up to the longest body", wordcolumn::text(15, NoteFieldRules::maxBodyLength - 7), {7, 0}},
        {"empty lines in place of the whole text", QString(500'000, u'\n'), {0, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tooTall.clear();
        QApplication::clipboard()->setText(c.text);
        select(c.replaced.location, c.replaced.length);
        view()->paste();
        EXPECT_EQ(tooTall.count(), 1);
        EXPECT_FALSE(view()->insertText(c.text, c.replaced));
        EXPECT_EQ(tooTall.count(), 2);
        EXPECT_EQ(editor->text(), QStringLiteral("one\ntwo"));
    }
    // This count is not cleared between the cases, so it covers them all: a text refused for its
    // height must not be reported as too long as well.
    EXPECT_EQ(tooLong.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(view()->document()->isUndoAvailable());
    // Refused before the text was touched: no line was styled for it.
    EXPECT_EQ(editor->highlighter()->restyledBlockCount(), styledBefore);
}

// A column of one-word lines that stays within the height goes in whole as one step, each of
// its lines styled once; the same column again would make the body too tall, counting the lines
// already laid out, and is refused.
TEST_F(EditorFixture, ATallColumnWithinTheHeightGoesInWithALineStyledOnce)
{
    editor->setText(QStringLiteral("Hashes:\n"));
    select(8);
    QSignalSpy tooTall(editor, &MarkdownTextEditor::insertionTooTall);
    const QString column = QString(u"a\n"_s).repeated(150'000) + wordcolumn::text(99, 1'000'000);
    const double height = view()->wrappedTextHeight().of(u"Hashes:\n"_s + column);
    // These two check the test's own numbers: one column has to fit and two must not. If the font
    // or the limit changes and they fail, it is the sizes of the column that need adjusting.
    ASSERT_LT(height, FormattingTextView::maxLayoutHeight);
    ASSERT_GT(2 * height, FormattingTextView::maxLayoutHeight);
    const qint64 styledBefore = editor->highlighter()->restyledBlockCount();
    QApplication::clipboard()->setText(column);
    view()->paste();
    EXPECT_EQ(tooTall.count(), 0);
    EXPECT_TRUE(editor->text() == u"Hashes:\n"_s + column);
    const qsizetype lines = column.count(u'\n') + 1;
    // The column makes one line more than it has line feeds, as its last feed opens an empty one.
    // A single restyling beyond that is allowed; styling the lines twice would come to about
    // double.
    EXPECT_LE(editor->highlighter()->restyledBlockCount() - styledBefore, lines + 1);

    // The caret stands after the first column, so the second would go below it. The new text alone
    // would fit, which shows that the height already taken is counted in.
    view()->paste();
    EXPECT_EQ(tooTall.count(), 1);
    EXPECT_TRUE(editor->text() == u"Hashes:\n"_s + column);
    // One undo removes the whole column, however many lines it put in.
    view()->document()->undo();
    EXPECT_EQ(editor->text(), QStringLiteral("Hashes:\n"));
}

// The editor with a checker that knows a few words, its slices run by hand.
class SpellingFixture : public EditorFixture
{
public:
    void SetUp() override
    {
        // Comes first because it creates the editor that is given the checker below. Seven
        // suggestions are set, more than the menu offers, so that its cut can be tested.
        EditorFixture::SetUp();
        checker->setSuggestions("clinet", {"client", "clint", "cline", "clinch", "clines", "cliners", "clinet's"});
        editor->setSpellChecker(checker, timers);
    }
    void TearDown() override
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    MarkdownHighlighter *highlighter() const { return editor->highlighter(); }
    // Moves no time forward but lets timers that are already due run. One call brings a pending
    // check to its end, even for thousands of lines.
    void runSlices() { timers.advanceMs(0); }
    bool isMarked(qsizetype position) const
    {
        const QTextCharFormat format = formatAt(position);
        // The wave and the red are both required, so an underline of another kind isn't taken for
        // a spelling mark.
        return format.underlineStyle() == QTextCharFormat::WaveUnderline && format.underlineColor() == QColor(Qt::red);
    }
    // Every body position that carries the mark, as the words they spell.
    QStringList markedWords() const
    {
        QStringList words;
        const QString text = editor->text();
        QString current;
        // Runs one step past the end so that a marked word ending the body is still collected. Two
        // marked words with no unmarked character between them would come out as one, and lines
        // that haven't come into view yet carry no marks to find.
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && isMarked(i)) {
                current += text.at(i);
            } else if (!current.isEmpty()) {
                words << current;
                current.clear();
            }
        }
        return words;
    }
    // Right-clicks the body position and answers the menu that opened.
    QMenu *contextMenuAt(qsizetype position)
    {
        QTextCursor cursor(view()->document());
        cursor.setPosition(int(position));
        // The cursor's rectangle stands at the left edge of the character, so one pixel to the
        // right puts the click on the character itself and not on the one before.
        const QPoint point = view()->cursorRect(cursor).center() + QPoint(1, 0);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, view()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(view()->viewport(), &event);
        // Null when nothing opened or when the popup isn't a menu, so callers check it first.
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }
    static QStringList titles(const QMenu *menu)
    {
        QStringList out;
        for (const QAction *action : menu->actions())
            out << (action->isSeparator() ? QStringLiteral("--") : action->text());
        return out;
    }
    // Gives the first entry with exactly this title, or null, which the tests also use to show
    // that an entry is absent.
    static QAction *action(const QMenu *menu, const QString &title)
    {
        for (QAction *a : menu->actions()) {
            if (a->text() == title)
                return a;
        }
        return nullptr;
    }

    // Shared with the editor, while the fixture keeps its own hold on it to change its answers and
    // count its questions. Words outside this list are misspelt.
    std::shared_ptr<FakeSpellChecker> checker = std::make_shared<FakeSpellChecker>(
        QStringList{"the", "client", "and", "at", "on", "of", "list", "line", "word", "words"});
    FakeClock clock;
    // Built on the clock, so it has to be declared after it: members are created in the order they
    // are declared.
    FakeTimerFactory timers{clock};
};

TEST_F(SpellingFixture, MarksMisspeltWordsButNotMarkersAddressesNumbersOrCapitals)
{
    editor->setText(QStringLiteral("Teh **boldd** client SMITH at https://exmaple.com on 3rd\n"
                                   "- lisst of jon@exmaple.com and _itallic_"));
    runSlices();
    EXPECT_EQ(markedWords(), (QStringList{"Teh", "boldd", "lisst", "itallic"}));
    // Position 7 is the o of "boldd", past "Teh " and the two asterisks. The spelling mark and the
    // Markdown style both have to be there, neither wiping out the other.
    const QTextCharFormat bold = formatAt(7);
    EXPECT_EQ(bold.fontWeight(), QFont::Bold) << "the mark joins the Markdown styling";
    EXPECT_EQ(bold.underlineStyle(), QTextCharFormat::WaveUnderline);

    // Marks follow typing at once, on the typed line; each key is a turn of the event loop.
    select(editor->text().size());
    for (QChar c : QStringLiteral(" wrod")) {
        runSlices();
        type(c);
    }
    EXPECT_EQ(markedWords().last(), QStringLiteral("wrod"));
    // Mended to "word", the mark goes.
    for (int i = 0; i < 3; ++i) {
        // Three backspaces leave the w, and the keys that follow make it "word", which the checker
        // knows.
        runSlices();
        key(Qt::Key_Backspace);
    }
    for (QChar c : QStringLiteral("ord")) {
        runSlices();
        type(c);
    }
    EXPECT_TRUE(editor->text().endsWith(QStringLiteral(" word")));
    // The same four as at the start: the mark of the mended word is gone and the earlier line kept
    // its own.
    EXPECT_EQ(markedWords(), (QStringList{"Teh", "boldd", "lisst", "itallic"}));
}

TEST_F(SpellingFixture, ALongBodyIsCheckedInSlicesAndAKeystrokeChecksOnlyItsLine)
{
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines << QStringLiteral("the clinet and the word");
    editor->setText(lines.join(u'\n'));
    // The turn that took the text checks a few lines only; the rest wait for the slices.
    EXPECT_LE(highlighter()->spellCheckedBlockCount(), MarkdownHighlighter::linesCheckedAtOnce);
    EXPECT_TRUE(highlighter()->isSpellCheckPending());
    // The turn that took the text left most of the 3000 lines waiting. All of the waiting slices
    // run here.
    runSlices();
    EXPECT_FALSE(highlighter()->isSpellCheckPending());
    // Lines off screen get their marks drawn as they come into view.
    const qsizetype lastLine = view()->document()->lastBlock().position();
    // Position 4 is the first letter of "clinet" in the first line, which is on screen. The same
    // word in the last line has been checked as well, but isn't marked until it is scrolled to.
    EXPECT_TRUE(isMarked(4));
    EXPECT_FALSE(isMarked(lastLine + 4));
    view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
    EXPECT_TRUE(isMarked(lastLine + 4));
    // Each word was asked of the checker once.
    EXPECT_EQ(checker->checkCount(), 4);

    const qint64 checkedBefore = highlighter()->spellCheckedBlockCount();
    // Eight characters in is the middle of "clinet", so the x makes "clinxet". That is the fifth
    // word the checker is asked about, while the rest of the line is answered from memory.
    select(view()->document()->findBlockByNumber(1500).position() + 8);
    type(QStringLiteral("x"));
    EXPECT_EQ(highlighter()->spellCheckedBlockCount() - checkedBefore, 1);
    EXPECT_EQ(checker->checkCount(), 5);
    runSlices();
    // The slices that follow find nothing to do: the key's own line was checked at once and no
    // other line was put in the queue.
    EXPECT_EQ(highlighter()->spellCheckedBlockCount() - checkedBefore, 1);
}

TEST_F(SpellingFixture, ContextMenuReplacesTheWordInOneUndoStep)
{
    type(QStringLiteral("the clinet and"));
    runSlices();
    QMenu *menu = contextMenuAt(6);
    ASSERT_NE(menu, nullptr);
    // Five of the seven suggestions, then the two entries for the word itself, each group closed
    // by a separator. What follows them is the usual editing menu, whose entries aren't compared.
    const QStringList offered = titles(menu).mid(0, 9);
    EXPECT_EQ(offered,
              (QStringList{"client", "clint", "cline", "clinch", "clines", "--", "Add to Dictionary", "Ignore", "--"}));
    action(menu, "client")->trigger();
    menu->close();
    EXPECT_EQ(editor->text(), QStringLiteral("the client and"));
    EXPECT_TRUE(markedWords().isEmpty());

    select(editor->text().size());
    type(QStringLiteral(" zz"));
    // The first undo takes the typed " zz" and the second the replacement, which goes back to
    // "clinet" in one go and not by way of a text with the word deleted.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("the client and"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("the clinet and"));

    // A word that is spelt right gets the usual menu alone.
    menu = contextMenuAt(1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(action(menu, "Ignore"), nullptr);
}

TEST_F(SpellingFixture, AddingOrIgnoringUnmarksTheWordEverywhere)
{
    struct Case
    {
        const char *title;
        QString addFailure;
    };
    // The middle case has a dictionary that can't be written to. The word is accepted there all
    // the same, and the failure is told.
    const Case cases[] = {{"Add to Dictionary", {}}, {"Add to Dictionary", "read-only"}, {"Ignore", {}}};
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + c.addFailure.toStdString());
        // Each round uses a new word, ending in a, b or c, because a word accepted in one round
        // stays accepted in the next and would not be marked.
        const QString word = QStringLiteral("Quillane") + QChar(u'a' + round++);
        checker->setAddFailure(c.addFailure);
        editor->setText(QStringLiteral("the %1 client\nthe %1 and wrod").arg(word));
        runSlices();
        ASSERT_EQ(markedWords(), (QStringList{word, word, "wrod"}));
        QMenu *menu = contextMenuAt(5);
        ASSERT_NE(menu, nullptr);
        QStringList notices;
        const QMetaObject::Connection told = QObject::connect(editor, &MarkdownTextEditor::spellingNotice,
                                                              [&](const QString &message) { notices << message; });
        action(menu, c.title)->trigger();
        menu->close();
        // The handler refers to the list of this round, so it has to be gone before the next round
        // starts with a list of its own.
        QObject::disconnect(told);
        // No slices are run in between: the marks go at once in both lines, and the word that is
        // still wrong keeps its mark.
        EXPECT_EQ(markedWords(), QStringList{"wrod"});
        // Only a word the list could not keep is worth a word to the user.
        EXPECT_EQ(notices.size(), c.addFailure.isEmpty() ? 0 : 1);
        if (!notices.isEmpty()) {
            EXPECT_TRUE(notices.first().contains(word)) << notices.first().toStdString();
        }
        // A word that couldn't be saved still counts as added, so it is accepted for now. An
        // ignored word doesn't get into the dictionary.
        EXPECT_EQ(checker->added().contains(word), QString(c.title) != "Ignore");
        // Still accepted in a text given later.
        editor->setText(QStringLiteral("%1 wrod").arg(word));
        runSlices();
        EXPECT_EQ(markedWords(), QStringList{"wrod"});
    }
}

TEST_F(SpellingFixture, OddTextNeitherStallsNorMisplacesMarks)
{
    // The longest word that leaves room on its line for the word after it.
    const QString longWord(NoteFieldRules::maxBodyLineLength - 7, u'q');
    // The long word and the seven characters of " clinet" bring the second line exactly to the
    // limit, so the text stays editable. The first line has characters of two UTF-16 units and
    // other scripts before the word, and the last a null character and a line separator.
    editor->setText(QStringLiteral("😀👍 Привет 東京 clinet\n%1 clinet\n\u0000\u2028clinet").arg(longWord));
    runSlices();
    EXPECT_FALSE(highlighter()->isSpellCheckPending());
    view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
    // Compares the marked letters themselves, so a mark that was one unit off would show as a
    // clipped or shifted word. The Cyrillic and Japanese words aren't in the checker's list and
    // yet stay unmarked.
    EXPECT_EQ(markedWords(), (QStringList{"clinet", longWord, "clinet", "clinet"}));
}

TEST_F(SpellingFixture, WithoutADictionaryOrACheckerNothingIsMarked)
{
    editor->setText(QStringLiteral("the clinet and wrod"));
    runSlices();
    ASSERT_EQ(markedWords(), (QStringList{"clinet", "wrod"}));
    // This checker has no word list at all. Nothing may be marked then, or every word of the body
    // would be underlined.
    editor->setSpellChecker(std::make_shared<FakeSpellChecker>(QStringList{}, QString()), timers);
    runSlices();
    EXPECT_TRUE(markedWords().isEmpty());
    editor->setSpellChecker(checker, timers);
    runSlices();
    // Giving the first checker back checks the present text again without its being set anew.
    EXPECT_EQ(markedWords().size(), 2);
    editor->setSpellChecker(nullptr, timers);
    // Taking the checker away clears the marks at once, without waiting for a slice, and the menu
    // opened next has no spelling entries.
    EXPECT_TRUE(markedWords().isEmpty());
    QMenu *menu = contextMenuAt(6);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(action(menu, "Ignore"), nullptr);
}

} // namespace
