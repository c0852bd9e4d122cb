#include "app/widgets/ReturnPressesFocusedButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QRadioButton>

namespace quillane {

ReturnPressesFocusedButton::ReturnPressesFocusedButton(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool ReturnPressesFocusedButton::isPlainReturn(const QKeyEvent &key)
{
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
           && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QAbstractButton *ReturnPressesFocusedButton::pressableButton(QWidget *focus)
{
    auto *button = qobject_cast<QAbstractButton *>(focus);
    if (!button || !button->isEnabled() || qobject_cast<QRadioButton *>(button))
        return nullptr;
    return button;
}

bool ReturnPressesFocusedButton::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!isPlainReturn(*key))
        return false;
    QAbstractButton *button = pressableButton(QApplication::focusWidget());
    if (!button)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claimed for the button, or a window's own Return (the guide's Next) would take the key.
        if (watched != button)
            return false;
        key->accept();
        return true;
    }
    // The press is taken only once the button and its own filters have let it go and it is passed
    // on to the button's parent: a push button in a dialog, and a window that gives Return to its
    // buttons itself (the folder picker), keep pressing them their way, and no button is pressed
    // twice.
    if (button->isWindow() || watched != button->parentWidget())
        return false;
    key->accept();
    if (!key->isAutoRepeat())
        button->click();
    return true;
}

} // namespace quillane
