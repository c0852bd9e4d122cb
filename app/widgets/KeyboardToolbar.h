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
// buttons shown, Home and End go to the ends, Return presses and so does Space, except on a button
// whose action must never start from a stray Space. A click takes no keyboard from the field being
// typed in. Screen readers see the row as a toolbar.
class KeyboardToolbar : public QWidget
{
    Q_OBJECT

public:
    enum class Press { returnOrSpace, returnOnly };

    explicit KeyboardToolbar(QWidget *parent = nullptr);

    // Adds a button at the row's end; the toolbar becomes its parent.
    void addButton(QAbstractButton *button, Press press = Press::returnOrSpace);
    QList<QAbstractButton *> buttons() const;
    // The toolbar's stop of Tab: the button that takes the keyboard when the toolbar is reached;
    // none while no button is shown.
    QAbstractButton *stopButton() const { return m_stop; }
    // Gives the keyboard to the stop button; false when no button is shown.
    bool takeFocus();
    bool hasFocusedButton() const;
    // Space on a button that only Return presses (the system beep by default).
    std::function<void()> refused;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shown and enabled: a button the keys may reach.
    bool reachable(const QAbstractButton *button) const;
    void setStop(QAbstractButton *button);
    // Keeps the stop on a reachable button when the one it was on is hidden or disabled.
    void keepStopReachable();
    void moveFocus(QAbstractButton *to, Qt::FocusReason reason);
    bool handleKey(QAbstractButton *button, QKeyEvent &key);

    QHBoxLayout *m_row;
    QList<QAbstractButton *> m_buttons;
    QList<QAbstractButton *> m_returnOnly;
    QPointer<QAbstractButton> m_stop;
    bool m_stopChosen = false;
};

} // namespace quillane
