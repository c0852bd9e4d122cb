#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QSystemTrayIcon;
class QWidget;

namespace quillane {

class StatusMenu;

// The application's presence on the desktop: the tray icon with its menu and update badge, and a
// small window that carries the same menu where no tray is running (so the application is never
// out of reach) and that stands in the taskbar while "Show in taskbar" is on.
class StatusItem : public QObject
{
    Q_OBJECT

public:
    // `trayAvailable` says whether a tray host runs; the real check is QSystemTrayIcon's.
    StatusItem(StatusMenu &menu, bool trayAvailable, QObject *parent = nullptr);
    ~StatusItem() override;

    static bool systemTrayAvailable();
    // The application icon, from the desktop's theme or the copy built into the program.
    static QIcon applicationIcon();
    // The icon with the update badge: a red dot at its top right.
    static QIcon badgedIcon(const QIcon &icon);

    void setUpdateAvailable(bool available);
    // Whether the application shows in the taskbar (its small window stays there).
    void setShowsInTaskbar(bool show);

    QSystemTrayIcon *trayIcon() const { return m_tray.get(); }
    QWidget *window() const { return m_window; }
    QString toolTip() const;
    QString accessibleName() const;

private:
    void updateWindowVisibility();
    void ensureWindow();

    StatusMenu &m_menu;
    bool m_trayAvailable = false;
    bool m_updateAvailable = false;
    bool m_showsInTaskbar = false;
    // Looked up and its picture read once: every later use draws from the same icon's cache.
    QIcon m_icon;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QPointer<QWidget> m_window;
};

} // namespace quillane
