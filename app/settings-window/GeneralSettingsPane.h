/*
 * Declares a settings pane as a set of child widgets, inline accessors that hand them out, and a
 * little state behind them. The navigation is held by reference and must outlive the pane, while
 * the services are stored as a member of the pane's own. Work that depends on the pane being on
 * screen has its place in the paneAppeared and paneDisappeared overrides.
 */
#pragma once

#include "app/settings-window/SettingsPane.h"
#include "app/settings-window/SettingsServices.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quillane {

class SettingsNavigation;
class StatusLabel;

// Starting at login, the taskbar entry, the global shortcut (shown; changed in Shortcuts), update
// checks and the search index.
class GeneralSettingsPane : public SettingsPane
{
    Q_OBJECT
public:
    GeneralSettingsPane(SettingsNavigation &navigation, const SettingsServices &services, QWidget *parent = nullptr);
    ~GeneralSettingsPane() override;

    // "Ctrl+Alt+Super+N", or "None" while the shortcut is off.
    static QString shortcutText(const AppSettings &settings);

    QCheckBox *launchAtLoginToggle() const { return m_launchAtLogin; }
    QCheckBox *showInTaskbarToggle() const { return m_showInTaskbar; }
    QCheckBox *automaticUpdatesToggle() const { return m_automaticUpdates; }
    QCheckBox *searchIndexToggle() const { return m_searchIndex; }
    QLabel *shortcutValue() const { return m_shortcutValue; }
    StatusLabel *conflictWarning() const { return m_conflictWarning; }
    QWidget *approvalRow() const { return m_approvalRow; }
    QPushButton *changeShortcutButton() const { return m_changeShortcut; }
    QLabel *lastCheckedLabel() const { return m_lastChecked; }

protected:
    void paneAppeared() override;
    void paneDisappeared() override;

private:
    void refresh();
    void setLaunchAtLogin(bool on);
    void readLoginItemApproval();
    void readLastUpdateCheck();

    SettingsNavigation &m_navigation;
    SettingsServices m_services;
    bool m_loginItemNeedsApproval = false;
    QString m_lastUpdateCheckDescription;
    // Owned by the pane and null until one is assigned; resetting it destroys the timer.
    std::unique_ptr<PollTimer> m_timer;

    // None of these pointers has a default value, so each is indeterminate until it is assigned,
    // and the accessors above mustn't be called before then.
    QCheckBox *m_launchAtLogin;
    QWidget *m_approvalRow;
    QCheckBox *m_showInTaskbar;
    QLabel *m_shortcutValue;
    StatusLabel *m_conflictWarning;
    QPushButton *m_changeShortcut;
    QCheckBox *m_automaticUpdates;
    QLabel *m_lastChecked;
    QPushButton *m_checkNow;
    QCheckBox *m_searchIndex;
};

} // namespace quillane
