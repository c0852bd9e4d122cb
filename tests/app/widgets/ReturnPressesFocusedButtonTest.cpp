// Return on a button with the keyboard does what a click does, in every window the application
// builds, and nowhere else: text fields, the note's body, Ctrl+Return, radio buttons, and buttons a
// dialog or a window already gives Return to keep their own meaning.

#include "app/widgets/ReturnPressesFocusedButton.h"

#include "tests/app/widgets/EveryWindow.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quillane;
using namespace Qt::StringLiterals;

namespace {

using testsupport::BuiltWindow;
using testsupport::PopupWatch;
using testsupport::WindowBuilder;

// The buttons Tab reaches, other than radio buttons, in a fixed order.
QList<QAbstractButton *> keyboardButtons(QWidget *root)
{
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if (b->isVisibleTo(root) && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus) && b->window() == root
            && !qobject_cast<QRadioButton *>(b))
            buttons.append(b);
    }
    return buttons;
}

bool activate(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Presses Return on each button of a freshly built window; returns the buttons it did nothing for.
QStringList returnOnEachButton(const QString &where, const WindowBuilder &build)
{
    QStringList silent;
    for (int index = 0;; ++index) {
        BuiltWindow built = build();
        if (!activate(built.root))
            return {where + u": the window never became active"_s};
        QPointer<QAbstractButton> button = keyboardButtons(built.root).value(index);
        if (!button)
            break;
        const QString what = where + u": "_s + QString::fromLatin1(button->metaObject()->className()) + u" \""_s
                             + (button->accessibleName().isEmpty() ? button->text() : button->accessibleName()) + u'"';
        button->setFocus(Qt::TabFocusReason);
        if (QApplication::focusWidget() != button) {
            silent << what + u" (never had the keyboard)"_s;
            continue;
        }
        PopupWatch watch;
        QSignalSpy clicked(button.data(), &QAbstractButton::clicked);
        QTest::keyClick(button.data(), Qt::Key_Return);
        if (!testsupport::waitUntil([&] { return watch.seen() || !clicked.isEmpty(); }, 2000))
            silent << what;
        else if (clicked.size() > 1)
            silent << what + u" (pressed twice)"_s;
        watch.closeOpen();
    }
    return silent;
}

class ReturnPressesFocusedButtonTest : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    ReturnPressesFocusedButton filter;
};

TEST_F(ReturnPressesFocusedButtonTest, ReturnPressesEveryButtonOfThePanelTheSettingsAndTheGuide)
{
    QStringList silent;

    // A Telephone Attendance over a restored draft, so that its banner's "Discard Draft…" shows.
    for (const auto &[where, build] : testsupport::everyWindow(dir))
        silent << returnOnEachButton(where, build);

    EXPECT_TRUE(silent.isEmpty()) << silent.join(u'\n').toStdString();
}

// What Return must leave alone. A window holds one control of each kind, a Return shortcut of its
// own (as the guide's Next) and a button that takes Return through its own filter (as the folder
// picker's rows).
TEST_F(ReturnPressesFocusedButtonTest, ReturnLeavesFieldsRadioButtonsAndButtonsThatTakeItThemselves)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *push = new QPushButton(u"Push"_s);
    auto *tool = new QToolButton;
    tool->setFocusPolicy(Qt::StrongFocus);
    auto *check = new QCheckBox(u"Check"_s);
    auto *radio = new QRadioButton(u"Radio"_s);
    auto *field = new QLineEdit;
    auto *body = new QTextEdit;
    auto *ownReturn = new QPushButton(u"Own"_s);
    for (QWidget *w : std::initializer_list<QWidget *>{push, tool, check, radio, field, body, ownReturn})
        row->addWidget(w);
    int windowReturns = 0;
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Return), &window);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++windowReturns; });
    int ownPresses = 0;
    struct OwnReturn : QObject
    {
        int *presses;
        explicit OwnReturn(int *p) : presses(p) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Return)
                return false;
            ++*presses;
            return true;
        }
    } ownFilter(&ownPresses);
    ownReturn->installEventFilter(&ownFilter);
    ASSERT_TRUE(activate(&window));

    const struct
    {
        const char *name;
        QWidget *focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        int clicks;        // of the focused widget, when it is a button
        int windowReturns; // of the window's own Return
        int ownPresses;
    } cases[] = {
        {"push button", push, Qt::Key_Return, Qt::NoModifier, false, 1, 0, 0},
        {"keypad Enter", push, Qt::Key_Enter, Qt::KeypadModifier, false, 1, 0, 0},
        {"tool button", tool, Qt::Key_Return, Qt::NoModifier, false, 1, 0, 0},
        {"check box", check, Qt::Key_Return, Qt::NoModifier, false, 1, 0, 0},
        {"held Return presses once", push, Qt::Key_Return, Qt::NoModifier, true, 0, 0, 0},
        {"Ctrl+Return on a button", push, Qt::Key_Return, Qt::ControlModifier, false, 0, 0, 0},
        {"radio button: the window's Return", radio, Qt::Key_Return, Qt::NoModifier, false, 0, 1, 0},
        {"text field: the window's Return", field, Qt::Key_Return, Qt::NoModifier, false, 0, 1, 0},
        {"a button's own Return", ownReturn, Qt::Key_Return, Qt::NoModifier, false, 0, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        windowReturns = 0;
        ownPresses = 0;
        auto *button = qobject_cast<QAbstractButton *>(c.focus);
        std::unique_ptr<QSignalSpy> clicked;
        if (button)
            clicked = std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
        const bool wasChecked = check->isChecked();
        QTest::keyPress(c.focus, c.key, c.modifiers);
        if (c.autoRepeat) {
            QKeyEvent repeat(QEvent::KeyPress, c.key, c.modifiers, QString(), true);
            QApplication::sendEvent(c.focus, &repeat);
        }
        QTest::keyRelease(c.focus, c.key, c.modifiers);
        if (clicked) {
            // The held key's first press is the one that counts; its repeats press nothing.
            EXPECT_EQ(clicked->size(), c.autoRepeat ? 1 : c.clicks);
        }
        EXPECT_EQ(windowReturns, c.windowReturns);
        EXPECT_EQ(ownPresses, c.ownPresses);
        if (c.focus == check) {
            EXPECT_NE(check->isChecked(), wasChecked);
        }
    }

    // The body keeps Return for a new line.
    body->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(body, u"one"_s);
    QTest::keyClick(body, Qt::Key_Return);
    QTest::keyClicks(body, u"two"_s);
    EXPECT_EQ(body->toPlainText().toStdString(), "one\ntwo");
}

// In a dialog, a focused push button presses itself on Return: pressed once, and the dialog's
// default button is not.
TEST_F(ReturnPressesFocusedButtonTest, ADialogsFocusedButtonIsPressedOnceAndItsDefaultNot)
{
    QDialog dialog;
    auto *row = new QHBoxLayout(&dialog);
    auto *other = new QPushButton(u"Other"_s);
    auto *accept = new QPushButton(u"OK"_s);
    row->addWidget(other);
    row->addWidget(accept);
    accept->setDefault(true);
    ASSERT_TRUE(activate(&dialog));
    other->setFocus(Qt::TabFocusReason);
    QSignalSpy otherClicked(other, &QAbstractButton::clicked);
    QSignalSpy acceptClicked(accept, &QAbstractButton::clicked);
    QTest::keyClick(other, Qt::Key_Return);
    EXPECT_EQ(otherClicked.size(), 1);
    EXPECT_EQ(acceptClicked.size(), 0);
}

} // namespace
