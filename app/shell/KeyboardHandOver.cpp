#include "app/shell/KeyboardHandOver.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace quillane {

KeyboardHandOver::KeyboardHandOver(QWidget &home, QObject *parent) : QObject(parent), m_home(&home) {}

KeyboardHandOver::~KeyboardHandOver()
{
    stop();
}

void KeyboardHandOver::hold()
{
    if (m_holding)
        return;
    m_holding = true;
    m_target.clear();
    qApp->installEventFilter(this);
    // Emitted once the widgets know the new active window and its focus: the held keys then reach
    // what would have had them had they been typed now, and before any key typed there since, which
    // the window system hands out only after this change.
    m_focusWatch = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { deliverIfActive(); });
}

void KeyboardHandOver::passTo(QWidget &window)
{
    if (!m_holding)
        return;
    m_target = &window;
    deliverIfActive();
}

void KeyboardHandOver::giveBack()
{
    if (!m_holding)
        return;
    stop();
    typeHeldKeysInto(m_home);
}

void KeyboardHandOver::typeInto(QWidget &window)
{
    if (!m_holding)
        return;
    stop();
    typeHeldKeysInto(&window);
}

QString KeyboardHandOver::takeText()
{
    stop();
    return textTypedBy(std::exchange(m_held, {}));
}

QString KeyboardHandOver::textTypedBy(const std::vector<std::unique_ptr<QKeyEvent>> &keys)
{
    QString text;
    for (const auto &key : keys) {
        const Qt::KeyboardModifiers modifiers = key->modifiers()
                                                & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
        if (modifiers != Qt::NoModifier)
            continue;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            text += QLatin1Char('\n');
        } else if (key->key() == Qt::Key_Backspace) {
            if (!text.isEmpty())
                text.chop(text.size() > 1 && text.back().isLowSurrogate() ? 2 : 1);
        } else {
            for (const QChar c : key->text())
                if (!c.isNonCharacter() && c.category() != QChar::Other_Control)
                    text += c;
        }
    }
    return text;
}

void KeyboardHandOver::drop()
{
    stop();
    m_held.clear();
}

void KeyboardHandOver::stop()
{
    if (!m_holding)
        return;
    m_holding = false;
    qApp->removeEventFilter(this);
    disconnect(m_focusWatch);
}

void KeyboardHandOver::deliverIfActive()
{
    if (!m_holding || !m_target || !m_target->isActiveWindow())
        return;
    stop();
    typeHeldKeysInto(m_target);
    emit handedOver();
}

void KeyboardHandOver::typeHeldKeysInto(QWidget *window)
{
    const std::vector<std::unique_ptr<QKeyEvent>> keys = std::exchange(m_held, {});
    for (const auto &key : keys) {
        if (!window || !window->isVisible())
            return;
        QWidget *receiver = window->focusWidget() ? window->focusWidget() : window;
        // Sent, not spontaneous: Qt then offers each key to the window's shortcuts first, as it
        // does a key from the keyboard.
        QCoreApplication::sendEvent(receiver, key.get());
    }
}

bool KeyboardHandOver::isHomes(const QWidget *widget) const
{
    // Through window bounds: a popup of the home window (a field's completion list, its menu) is
    // still where the user typed.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == m_home)
            return true;
    return false;
}

bool KeyboardHandOver::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (m_target && widget->window() == m_target) || !isHomes(widget))
        return false;
    // Presses carry what a key does; a release alone does nothing in a text field, and the release
    // of the key that started the hold has no press to go with it.
    event->accept();
    if (type == QEvent::KeyPress) {
        m_held.emplace_back(static_cast<const QKeyEvent *>(event)->clone());
        emit keyHeld();
    }
    return true;
}

} // namespace quillane
