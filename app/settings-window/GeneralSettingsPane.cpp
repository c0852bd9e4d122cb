/*
 * Builds the form for startup, the global shortcut, updates and search indexing, and keeps it in
 * step with the services that own those values. A toggle writes straight to its service or to the
 * settings, and refresh reads the state back into the widgets, so the boxes show what took effect
 * and not just what was clicked. Two values are cached in the pane, the login item's need for
 * approval and the text of the last update check; they have their own read methods, which must run
 * before refresh can show them. While the pane is visible a timer keeps the update text current.
 */
#include "app/settings-window/GeneralSettingsPane.h"

#include "app/desktop/KeyboardShortcutManager.h"
#include "app/desktop/LoginItemManager.h"
#include "app/desktop/UpdateManager.h"
#include "app/settings-window/SettingsForm.h"
#include "app/settings-window/SettingsNavigation.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/StatusLabel.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillane {

GeneralSettingsPane::GeneralSettingsPane(SettingsNavigation &navigation, const SettingsServices &services,
                                         QWidget *parent)
    : SettingsPane(parent), m_navigation(navigation), m_services(services)
{
    // Read before the refresh() at the end of the constructor, which puts this text in the
    // caption.
    m_lastUpdateCheckDescription = m_services.updates->lastCheckDescription();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    // Startup
    auto startup = form->addSection(tr("Startup"));
    m_launchAtLogin = new QCheckBox(tr("Launch at login"));
    startup.rows->addWidget(
        SettingsForm::toggleRow(m_launchAtLogin, tr("Start Quillane automatically when you log in.")));
    // Goes through setLaunchAtLogin and not straight to the manager, because the request may end
    // in a state other than the one clicked.
    connect(m_launchAtLogin, &QCheckBox::toggled, this, &GeneralSettingsPane::setLaunchAtLogin);

    auto *approvalText = new StatusLabel(tr("To finish turning this on, approve Quillane in your desktop's settings."),
                                         StatusLabel::Kind::warning);
    auto *openSettings = new QPushButton(tr("Open Settings"));
    connect(openSettings, &QPushButton::clicked, this,
            [this] { m_services.loginItems->service().openSystemSettingsLoginItems(); });
    // Text and button share one container, so refresh shows or hides them together.
    m_approvalRow = new QWidget;
    auto *approvalLayout = new QHBoxLayout(m_approvalRow);
    approvalLayout->setContentsMargins(0, 0, 0, 0);
    approvalLayout->addWidget(approvalText, 1);
    approvalLayout->addWidget(openSettings);
    startup.rows->addWidget(m_approvalRow);

    m_showInTaskbar = new QCheckBox(tr("Show in taskbar"));
    startup.rows->addWidget(SettingsForm::toggleRow(m_showInTaskbar, tr("Quillane always stays in the tray.")));
    // The box speaks of the taskbar, but the value is stored under the settings' dock icon name;
    // refresh reads the same one.
    connect(m_showInTaskbar, &QCheckBox::toggled, this, [this](bool on) { m_services.settings->setShowDockIcon(on); });

    // Keyboard Shortcut
    auto shortcut = form->addSection(
        tr("Keyboard Shortcut"),
        tr("Starts a note from any app. The note panel's own shortcuts are listed in Shortcuts."));
    // Display only. The shortcut is changed in the Shortcuts pane, which the button below selects
    // through the navigation.
    m_shortcutValue = new QLabel;
    m_shortcutValue->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_shortcutValue->setForegroundRole(QPalette::PlaceholderText);
    QWidget *shortcutRow = SettingsForm::labelledRow(tr("New File Note"), m_shortcutValue);
    shortcut.rows->addWidget(shortcutRow);
    m_conflictWarning = new StatusLabel(tr("Another app is using this shortcut."), StatusLabel::Kind::warning);
    shortcut.rows->addWidget(m_conflictWarning);
    m_changeShortcut = new QPushButton(tr("Change Shortcut…"));
    m_changeShortcut->setAccessibleDescription(tr("Opens the Shortcuts pane"));
    connect(m_changeShortcut, &QPushButton::clicked, this,
            [this] { m_navigation.setSelectedSection(SettingsSection::shortcuts); });
    shortcut.rows->addWidget(SettingsForm::trailingRow({m_changeShortcut}));

    // Updates
    auto updates = form->addSection(tr("Updates"));
    m_automaticUpdates = new QCheckBox(tr("Check for updates automatically"));
    auto *updateRow = new QWidget;
    auto *updateColumn = new QVBoxLayout(updateRow);
    updateColumn->setContentsMargins(0, 0, 0, 0);
    updateColumn->setSpacing(2);
    updateColumn->addWidget(m_automaticUpdates);
    m_lastChecked = SettingsForm::caption({});
    m_lastChecked->setContentsMargins(24, 0, 0, 0);
    updateColumn->addWidget(m_lastChecked);
    updates.rows->addWidget(updateRow);
    connect(m_automaticUpdates, &QCheckBox::toggled, this, [this](bool on) {
        m_services.updates->setAutomaticallyChecksForUpdates(on);
        refresh(); // without an updater the change is dropped and the box falls back to off
    });
    m_checkNow = new QPushButton(tr("Check Now"));
    connect(m_checkNow, &QPushButton::clicked, this, [this] { m_services.updates->checkForUpdates(); });
    updates.rows->addWidget(SettingsForm::trailingRow({m_checkNow}));

    // Search index
    auto search = form->addSection(tr("Search Index"));
    m_searchIndex = new QCheckBox(tr("Index notes for desktop search"));
    search.rows->addWidget(SettingsForm::toggleRow(
        m_searchIndex, tr("Notes you save appear in desktop searches. Turning this off removes them from the index; "
                          "turning it back on re-indexes your recent notes.")));
    connect(m_searchIndex, &QCheckBox::toggled, this,
            [this](bool on) { m_services.settings->setSpotlightIndexingEnabled(on); });

    // Changes made elsewhere, such as a new shortcut from the Shortcuts pane, reach the widgets
    // through these two signals. The shortcut's status has a signal of its own because the
    // conflict warning depends on it as well as on the settings.
    connect(m_services.settings, &AppSettings::changed, this, &GeneralSettingsPane::refresh);
    connect(m_services.shortcuts, &KeyboardShortcutManager::statusChanged, this, &GeneralSettingsPane::refresh);
    refresh();
}

GeneralSettingsPane::~GeneralSettingsPane() = default;

QString GeneralSettingsPane::shortcutText(const AppSettings &settings)
{
    return settings.globalShortcutEnabled() ? KeyboardShortcutManager::displayString(settings) : tr("None");
}

// Safe to call repeatedly: it only copies state into the widgets. Each box is set under a
// QSignalBlocker, since setChecked emits toggled on a change and would otherwise write the value
// back to its service, and for some boxes call refresh again from inside itself.
void GeneralSettingsPane::refresh()
{
    const AppSettings &settings = *m_services.settings;
    {
        const QSignalBlocker block(m_launchAtLogin);
        // Only the enabled status ticks the box. A login item still waiting for approval shows as
        // off, with the approval row explaining why.
        m_launchAtLogin->setChecked(m_services.loginItems->status() == LoginItemStatus::enabled);
    }
    // Uses the cached flag, so whoever needs a current answer calls readLoginItemApproval first.
    m_approvalRow->setVisible(m_loginItemNeedsApproval);
    {
        const QSignalBlocker block(m_showInTaskbar);
        m_showInTaskbar->setChecked(settings.showDockIcon());
    }
    m_shortcutValue->setText(shortcutText(settings));
    m_shortcutValue->setAccessibleName(tr("New File Note") + QStringLiteral(": ") + shortcutText(settings));
    // A disabled shortcut can't conflict, so the status counts only while the shortcut is turned
    // on.
    m_conflictWarning->setVisible(settings.globalShortcutEnabled()
                                  && m_services.shortcuts->status() == KeyboardShortcutManager::Status::unavailable);
    {
        const QSignalBlocker block(m_automaticUpdates);
        // The controller is checked first: without one the box stays off, whatever the stored
        // preference says.
        m_automaticUpdates->setChecked(m_services.updates->updaterController()
                                       && m_services.updates->automaticallyChecksForUpdates());
    }
    m_lastChecked->setText(tr("Last checked: %1").arg(m_lastUpdateCheckDescription));
    // Copies the caption's text, so it has to follow the line that sets it.
    m_automaticUpdates->setAccessibleDescription(m_lastChecked->text());
    {
        const QSignalBlocker block(m_searchIndex);
        m_searchIndex->setChecked(settings.spotlightIndexingEnabled());
    }
}

// The order matters: the manager acts first, then the approval flag is read from the resulting
// status, then the widgets are drawn. If the login item didn't become enabled, the box goes back
// to off.
void GeneralSettingsPane::setLaunchAtLogin(bool on)
{
    m_services.loginItems->setEnabled(on);
    readLoginItemApproval();
    refresh();
}

void GeneralSettingsPane::readLoginItemApproval()
{
    m_loginItemNeedsApproval = m_services.loginItems->status() == LoginItemStatus::requiresApproval;
}

// Also redraws the whole pane, so each timer tick picks up the login item's status and the
// updater's state along with the new text.
void GeneralSettingsPane::readLastUpdateCheck()
{
    m_lastUpdateCheckDescription = m_services.updates->lastCheckDescription();
    refresh();
}

void GeneralSettingsPane::paneAppeared()
{
    // Comes first because readLastUpdateCheck ends in refresh, which then shows both fresh values
    // in one pass.
    readLoginItemApproval();
    readLastUpdateCheck();
    // Appearing twice without disappearing in between keeps the running timer.
    if (!m_timer) {
        m_timer = std::make_unique<PollTimer>(*m_services.timers, 2000, [this] { readLastUpdateCheck(); });
    }
}

void GeneralSettingsPane::paneDisappeared()
{
    // Ends the polling while the pane is hidden and leaves the pointer empty, so the next
    // paneAppeared creates a new timer.
    m_timer.reset();
}

} // namespace quillane
