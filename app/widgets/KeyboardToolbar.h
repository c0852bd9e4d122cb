#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;

namespace quillane {

// A row of toolbar buttons that is one stop of Tab, as toolbars are on Linux desktops: Tab gives
// the keyboard to the button that had it last (the first at the start), Left and Right walk the
// buttons shown, Home and End go to the ends, Return presses. The button pressed keeps the keyboard,
// whatever its action did with it, so the key that leaves the toolbar is the way back. A key that
// types presses nothing: a Space meant for the note, typed while a button has the keyboard, is
// refused rather than pressing it, and any other goes, with the keyboard, to the field the toolbar
// acts on. A click takes no keyboard from the field being typed in. Screen readers see the row as
// a toolbar.
class KeyboardToolbar : public QWidget
{
    Q_OBJECT

public:
    explicit KeyboardToolbar(QWidget *parent = nullptr);

    // Adds a button at the row's end; the toolbar becomes its parent.
    void addButton(QAbstractButton *button);
    QList<QAbstractButton *> buttons() const;
    // The toolbar's stop of Tab: the button that takes the keyboard when the toolbar is reached;
    // none while no button is shown.
    QAbstractButton *stopButton() const { return m_stop; }
    // Gives the keyboard to the stop button; false when no button is shown.
    bool takeFocus();
    bool hasFocusedButton() const;
    // Space on a button (the system beep by default).
    std::function<void()> refused;
    // The field the buttons act on. A letter typed while a button has the keyboard was meant for
    // it (the toolbar's focus is faint, and reached by one key, F6): the keyboard goes back to the
    // field, and the letter with it, typed where the field's caret was.
    void setTypingField(QWidget *field) { m_typingField = field; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shown and enabled: a button the keys may reach.
    bool reachable(const QAbstractButton *button) const;
    void setStop(QAbstractButton *button);
    // Keeps the stop on a reachable button when the one it was on is hidden or disabled.
    void keepStopReachable();
    void moveFocus(QAbstractButton *to, Qt::FocusReason reason);
    void press(QAbstractButton *button);
    bool handleKey(QAbstractButton *button, QKeyEvent &key);

    QHBoxLayout *m_row;
    QList<QAbstractButton *> m_buttons;
    QPointer<QAbstractButton> m_stop;
    QPointer<QWidget> m_typingField;
    bool m_stopChosen = false;
};

} // namespace quillane
