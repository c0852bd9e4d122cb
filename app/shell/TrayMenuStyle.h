#pragma once

#include <QProxyStyle>

namespace quillane {

// The tray menu as Qt draws it (on a left click, and in the window that stands in for a missing
// tray) writes its shortcuts as the rest of the application does. Qt would write "Meta+Ctrl+Alt+N";
// the tray host, drawing the same menu from its own side, writes "Ctrl+Alt+Super+N".
class TrayMenuStyle final : public QProxyStyle
{
public:
    TrayMenuStyle();

    // A menu item's text with the shortcut after its tab rewritten; other texts as they are.
    static QString withShortcutText(const QString &menuItemText);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};

} // namespace quillane
