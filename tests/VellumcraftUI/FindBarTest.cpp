/*
 * Drives a MarkdownTextEditor's find bar with simulated keys and reads the outcome from the
 * selected range, focus and text. The fixture shows the editor in an active window beside a plain
 * line edit, so that Ctrl+F can be tried inside and outside the editor.
 */
#include "VellumcraftUI/FindBar.h"
#include "VellumcraftUI/MarkdownTextEditor.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace quillane;
using MarkdownEditing::Range;
using testsupport::waitUntil;

class FindBarFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        editor = new MarkdownTextEditor(&controller, &window);
        layout->addWidget(editor);
        window.show();
        window.activateWindow();
        // A widget has focus only in an active window, so the later focus checks depend on this; a
        // failed ASSERT here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        editor->setText(QStringLiteral("- milk\n- eggs\n- more Milk"));
        editor->textView()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return editor->textView()->hasFocus(); }));
    }

    FindBar *bar() const { return editor->findBar(); }

    QWidget window;
    QLineEdit *other = nullptr;
    MarkdownTextEditor::Controller controller;
    MarkdownTextEditor *editor = nullptr;
};

TEST_F(FindBarFixture, SearchesAsTypedStepsThroughMatchesAndGoesBackToTheText)
{
    EXPECT_FALSE(bar()->isVisible());
    QTest::keyClick(editor->textView(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar()->isVisible());
    EXPECT_TRUE(bar()->field()->hasFocus());

    QTest::keyClicks(bar()->field(), QStringLiteral("mil"));
    EXPECT_EQ(editor->textView()->selectedRange(), (Range{2, 3}));
    // Typing more refines the same match.
    QTest::keyClicks(bar()->field(), QStringLiteral("k"));
    EXPECT_EQ(editor->textView()->selectedRange(), (Range{2, 4}));

    QTest::keyClick(bar()->field(), Qt::Key_Return);
    // The first two lines take 7 units each, so the third starts at 14 and its "Milk" at 14 + 7 =
    // 21; it matches "milk" because case is ignored.
    EXPECT_EQ(editor->textView()->selectedRange(), (Range{21, 4}));
    // Past the last match the search starts again from the top; Shift+Return goes back.
    QTest::keyClick(bar()->field(), Qt::Key_Return);
    EXPECT_EQ(editor->textView()->selectedRange(), (Range{2, 4}));
    QTest::keyClick(bar()->field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(editor->textView()->selectedRange(), (Range{21, 4}));

    QTest::keyClicks(bar()->field(), QStringLiteral("z"));
    // The field now holds "milkz", which occurs nowhere; the unchanged text below also shows that
    // no typed key reached the editor.
    EXPECT_FALSE(bar()->findNext());
    EXPECT_EQ(editor->text(), QStringLiteral("- milk\n- eggs\n- more Milk"));

    // Escape closes the bar alone, not the window's own Escape action.
    int windowEscapes = 0;
    // A QShortcut covers its whole window by default, so an Escape that the bar let through would
    // raise the count.
    QShortcut escape(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(&escape, &QShortcut::activated, [&] { ++windowEscapes; });
    QTest::keyClick(bar()->field(), Qt::Key_Escape);
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_TRUE(editor->textView()->hasFocus());
    EXPECT_EQ(windowEscapes, 0);
}

TEST_F(FindBarFixture, CtrlFOutsideTheEditorIsNotTheEditors)
{
    other->setFocus();
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    // The key goes to a sibling in the same window, so a window-wide shortcut would open the bar
    // here.
    QTest::keyClick(other, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(bar()->isVisible());
}

} // namespace
