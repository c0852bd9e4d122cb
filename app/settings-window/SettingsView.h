#pragma once

#include "app/settings-window/SettingsPane.h"
#include "app/settings-window/SettingsSection.h"
#include "app/settings-window/SettingsServices.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QListWidget;
class QVBoxLayout;

namespace quillane {

class SettingsNavigation;

// The window's content: the sidebar of sections and, beside it, the pane of the chosen section,
// built afresh on every choice.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    using PaneFactory = std::function<SettingsPane *(SettingsSection, SettingsNavigation &, const SettingsServices &)>;
    // The five panes of the application.
    static PaneFactory standardPanes();

    SettingsView(SettingsNavigation &navigation, SettingsServices services, PaneFactory factory,
                 QWidget *parent = nullptr);
    ~SettingsView() override;

    QListWidget *sidebar() const { return m_sidebar; }
    SettingsPane *currentPane() const { return m_pane; }
    // The window came on screen or went off it: the pane appears or disappears with it.
    void setOnScreen(bool onScreen);

    static constexpr int kSidebarWidth = 200;
    static constexpr int kDetailMinimumWidth = 460;

private:
    void rebuildPane();

    SettingsNavigation &m_navigation;
    SettingsServices m_services;
    PaneFactory m_factory;
    QListWidget *m_sidebar;
    QVBoxLayout *m_detail;
    QPointer<SettingsPane> m_pane;
    bool m_onScreen = false;
};

} // namespace quillane
