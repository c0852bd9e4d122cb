#include "app/shell/KeyboardHandOver.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

struct Key
{
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

QString typed(const std::vector<Key> &keys)
{
    std::vector<std::unique_ptr<QKeyEvent>> events;
    for (const Key &key : keys)
        events.push_back(std::make_unique<QKeyEvent>(QEvent::KeyPress, key.key, key.modifiers, key.text));
    return KeyboardHandOver::textTypedBy(events);
}

} // namespace

// Keys with no window left to type into become the text they would have typed there: shortcuts
// and keys that only move or leave must not put their control characters into a note.
TEST(KeyboardHandOverText, KeysBecomeTheTextTheyType)
{
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    struct Case
    {
        const char *name;
        std::vector<Key> keys;
        QString expected;
    };
    const std::vector<Case> cases{
        {"letters, with Shift and the keypad",
         {{Qt::Key_H, "H", Qt::ShiftModifier}, {Qt::Key_I, "i"}, {Qt::Key_1, "1", Qt::KeypadModifier}},
         "Hi1"},
        {"Return and Enter start a line", {{Qt::Key_A, "a"}, {Qt::Key_Return, "\r"}, {Qt::Key_Enter, "\r"}}, "a\n\n"},
        {"Backspace takes back a character, a whole one",
         {{Qt::Key_A, "a"}, {0, grin}, {Qt::Key_Backspace, "\b"}, {Qt::Key_B, "b"}},
         "ab"},
        {"Backspace with nothing typed", {{Qt::Key_Backspace, "\b"}, {Qt::Key_C, "c"}}, "c"},
        {"shortcuts type nothing",
         {{Qt::Key_Return, "\r", Qt::ControlModifier},
          {Qt::Key_B, "\x02", Qt::ControlModifier},
          {Qt::Key_F, "f", Qt::AltModifier},
          {Qt::Key_D, "d"}},
         "d"},
        {"Tab, Escape and arrows type nothing",
         {{Qt::Key_Tab, "\t"}, {Qt::Key_Escape, "\x1b"}, {Qt::Key_Left, ""}, {Qt::Key_E, "e"}},
         "e"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(typed(c.keys).toStdString(), c.expected.toStdString()) << c.name;
}

// The hold is the home window's: a key typed into another window of the application while it holds
// goes there, never into the keys held for the home window's next one.
TEST(KeyboardHandOver, HoldsOnlyTheKeysTypedIntoItsHomeWindow)
{
    QWidget home;
    auto *search = new QLineEdit(&home);
    QWidget popup(&home, Qt::Popup);
    auto *popupField = new QLineEdit(&popup);
    QWidget otherWindow;
    auto *otherField = new QLineEdit(&otherWindow);
    const auto type = [](QWidget *field, const QString &text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(field, &press);
        }
    };

    KeyboardHandOver keys(home);
    keys.hold();
    type(search, "ab");
    type(popupField, "c");
    type(otherField, "panel");
    EXPECT_EQ(otherField->text(), "panel");
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(popupField->text(), "");
    EXPECT_EQ(keys.takeText(), "abc");
}
