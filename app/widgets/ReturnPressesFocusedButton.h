#pragma once

#include <QObject>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace quillane {

// On Linux desktops Return presses the button that has the keyboard, as Space does; the toolkit
// leaves it to push buttons in dialogs. Watching the application once covers every window and every
// button made later. A check box toggles; a radio button is left alone, since the arrows that give
// it the keyboard have already chosen it, so Return goes on to the window's own action. Text fields,
// the note's body and Ctrl+Return never reach it: only a plain Return on a focused button does.
class ReturnPressesFocusedButton : public QObject
{
    Q_OBJECT

public:
    // Watches the application while it lives; give it a parent that lives as long as the windows.
    explicit ReturnPressesFocusedButton(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Return or the keypad's Enter without Ctrl, Shift, Alt or Super.
    static bool isPlainReturn(const QKeyEvent &key);
    // The button a plain Return would press: the focus widget when it is an enabled button other
    // than a radio button.
    static QAbstractButton *pressableButton(QWidget *focus);
};

} // namespace quillane
