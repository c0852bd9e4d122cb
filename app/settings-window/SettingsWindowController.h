#pragma once

#include "app/settings-window/SettingsNavigation.h"
#include "app/settings-window/SettingsServices.h"
#include "app/settings-window/SettingsView.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace quillane {

class SettingsPane;

// The one settings window of the application, made once and never rebuilt: closing it only hides
// it, and the section chosen stays chosen until the application quits. The tray's "Settings…",
// the settings request and the note panel show it through `shared()`.
class SettingsWindowController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWidth = 720;
    static constexpr int kMinimumHeight = 420;
    static constexpr int kInitialHeight = 580;
    static constexpr const char *kFrameKey = "QuillaneSettings";

    // Made (with its hidden window) on first use over the application's services.
    static SettingsWindowController &shared();

    explicit SettingsWindowController(SettingsServices services,
                                      SettingsView::PaneFactory panes = SettingsView::standardPanes(),
                                      QObject *parent = nullptr);
    ~SettingsWindowController() override;

    SettingsNavigation &navigation() { return m_navigation; }
    QWidget *window() const;
    SettingsView *view() const { return m_view; }
    SettingsPane *currentPane() const;

    // Brings the window to the front and activates the application; changes nothing else.
    void show();
    // Chooses the section, then shows the window.
    void showSection(SettingsSection section);
    // The shared window on its Note Panel section, in front of the note panel: where the panel
    // sends the user for snippets.
    static void showNotePanelSettings();
    // The same, scrolled to the assistant's section: where the panel's assistant menu sends the
    // user for its model servers.
    static void showAssistantSettings();

private:
    class Window;
    void restoreFrame();
    void saveFrame();
    // Shows the window on the Note Panel section in front of the note panel.
    void showInFrontOfPanel();
    void setStaysOnTop(bool onTop);

    SettingsServices m_services;
    SettingsNavigation m_navigation;
    QPointer<Window> m_window;
    SettingsView *m_view = nullptr;
};

} // namespace quillane
