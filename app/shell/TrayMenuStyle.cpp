/*
 * Rewrites the shortcut beside a menu item at the moment it is painted, so the action keeps its
 * own text and key sequence. drawControl copies the item's style option, puts the copy's text
 * through withShortcutText and hands it to the base style, which does the painting; other controls
 * pass through unchanged.
 */
#include "app/shell/TrayMenuStyle.h"

#include "app/widgets/ShortcutText.h"

#include <QKeySequence>
#include <QStyleOptionMenuItem>

namespace quillane {

TrayMenuStyle::TrayMenuStyle() : QProxyStyle() {}

QString TrayMenuStyle::withShortcutText(const QString &menuItemText)
{
    const qsizetype tab = menuItemText.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return menuItemText;
    // QMenu appended the shortcut in Qt's native text; read back, it is one key and its modifiers.
    const QKeySequence shortcut = QKeySequence::fromString(menuItemText.mid(tab + 1), QKeySequence::NativeText);
    // An empty sequence, one of several key presses or an unknown key keeps the text Qt wrote.
    if (shortcut.count() != 1 || shortcut[0].key() == Qt::Key_unknown)
        return menuItemText;
    const Qt::Key key = shortcut[0].key();
    // Portable text would spell the space bar as a word, so it goes in as a blank; Ctrl+N goes in
    // as "n" plus the Control modifier.
    const QString name = key == Qt::Key_Space ? QStringLiteral(" ")
                                              : QKeySequence(key).toString(QKeySequence::PortableText).toLower();
    return menuItemText.left(tab + 1) + ShortcutText::displayString(name, shortcut[0].keyboardModifiers());
}

void TrayMenuStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    if (element == CE_MenuItem) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            QStyleOptionMenuItem rewritten(*item);
            rewritten.text = withShortcutText(item->text);
            QProxyStyle::drawControl(element, &rewritten, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

} // namespace quillane
