#include "app/widgets/KeyboardToolbar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>

#include <algorithm>

namespace quillane {

namespace {

QAccessibleInterface *toolbarFactory(const QString &, QObject *object)
{
    auto *toolbar = qobject_cast<KeyboardToolbar *>(object);
    return toolbar ? new QAccessibleWidget(toolbar, QAccessible::ToolBar) : nullptr;
}

bool plain(const QKeyEvent &key)
{
    return (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A key that writes its text, as Shift and the third level (AltGr) do, and no command.
bool typesText(const QKeyEvent &key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QList<uint> text = key.text().toUcs4();
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](uint c) { return QChar::isPrint(c); });
}

} // namespace

KeyboardToolbar::KeyboardToolbar(QWidget *parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(toolbarFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    refused = [] { QApplication::beep(); };
}

void KeyboardToolbar::addButton(QAbstractButton *button)
{
    button->setParent(this);
    // Tab only, never a click: the field being typed in keeps the keyboard while a button acts on it.
    button->setFocusPolicy(Qt::NoFocus);
    button->installEventFilter(this);
    m_buttons.append(button);
    m_row->addWidget(button);
    keepStopReachable();
}

QList<QAbstractButton *> KeyboardToolbar::buttons() const
{
    return m_buttons;
}

bool KeyboardToolbar::reachable(const QAbstractButton *button) const
{
    return button && !button->isHidden() && button->isEnabled();
}

void KeyboardToolbar::setStop(QAbstractButton *button)
{
    if (m_stop == button)
        return;
    if (m_stop)
        m_stop->setFocusPolicy(Qt::NoFocus);
    m_stop = button;
    if (m_stop)
        m_stop->setFocusPolicy(Qt::TabFocus);
}

void KeyboardToolbar::keepStopReachable()
{
    // Until the user has been in the toolbar, its stop is its first button, also one shown later
    // (the microphone, once dictation is known to work).
    if (m_stopChosen && reachable(m_stop))
        return;
    QAbstractButton *first = nullptr;
    for (QAbstractButton *button : std::as_const(m_buttons)) {
        if (reachable(button)) {
            first = button;
            break;
        }
    }
    setStop(first);
}

bool KeyboardToolbar::takeFocus()
{
    keepStopReachable();
    if (!m_stop)
        return false;
    // A reason the window takes for a keyboard user's, so that the button draws its focus.
    moveFocus(m_stop, Qt::ShortcutFocusReason);
    return true;
}

bool KeyboardToolbar::hasFocusedButton() const
{
    return m_buttons.contains(qobject_cast<QAbstractButton *>(QApplication::focusWidget()));
}

void KeyboardToolbar::moveFocus(QAbstractButton *to, Qt::FocusReason reason)
{
    setStop(to);
    to->setFocus(reason);
}

void KeyboardToolbar::press(QAbstractButton *button)
{
    const QPointer<QAbstractButton> pressed(button);
    button->click();
    // The formatting buttons hand the keyboard to the note they act on. Taken back, the F6 that
    // means "back to the note" goes there, and a Space meant for the note never meets the button.
    // A window the action opened keeps it.
    const QWidget *focus = QApplication::focusWidget();
    if (pressed && reachable(pressed) && focus && focus != pressed && focus->window() == pressed->window())
        moveFocus(pressed, Qt::ShortcutFocusReason);
}

bool KeyboardToolbar::handleKey(QAbstractButton *button, QKeyEvent &key)
{
    // With any modifier: Shift+Space presses a button as Space does.
    if (key.key() == Qt::Key_Space) {
        // A Space meant for the note would press the button (start a dictation, undo a bold)
        // without the user knowing.
        if (!key.isAutoRepeat() && refused)
            refused();
        return true;
    }
    if (typesText(key) && m_typingField && m_typingField->isEnabled() && m_typingField->isVisible()) {
        const QPointer<QWidget> field = m_typingField;
        field->setFocus(Qt::ShortcutFocusReason);
        QKeyEvent typed(key.type(), key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                        key.nativeModifiers(), key.text(), key.isAutoRepeat(), key.count());
        QCoreApplication::sendEvent(field, &typed);
        return true;
    }
    if (!plain(key))
        return false;
    QList<QAbstractButton *> shown;
    for (QAbstractButton *b : std::as_const(m_buttons))
        if (reachable(b))
            shown.append(b);
    const qsizetype at = shown.indexOf(button);
    if (at < 0)
        return false;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool forward = (key.key() == Qt::Key_Right) != rightToLeft;
        const qsizetype next = forward ? at + 1 : at - 1;
        if (next >= 0 && next < shown.size())
            moveFocus(shown.at(next), forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    case Qt::Key_Home:
        moveFocus(shown.first(), Qt::ShortcutFocusReason);
        return true;
    case Qt::Key_End:
        moveFocus(shown.last(), Qt::ShortcutFocusReason);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!key.isAutoRepeat())
            press(button);
        return true;
    default:
        return false;
    }
}

bool KeyboardToolbar::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || !m_buttons.contains(button))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        m_stopChosen = true;
        setStop(button);
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::EnabledChange:
        keepStopReachable();
        break;
    case QEvent::ShortcutOverride:
        // The window's own keys never take these from the button that has the keyboard.
        if (auto *key = static_cast<QKeyEvent *>(event); plain(*key)) {
            switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                key->accept();
                return true;
            default:
                break;
            }
        }
        break;
    case QEvent::KeyPress:
        if (handleKey(button, *static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillane
