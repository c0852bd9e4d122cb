#pragma once

#include "app/panel/NotePanelFactory.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

class AppDelegate;
class DesktopSearchService;
class RequestDeduplicator;
class RequestRouter;
class ShellSettingsEffects;
class StatusItem;
class StatusMenu;

// The running application put together: the delegate and its funnel over the shared services, the
// tray and what its items do, the listeners of every way a note is asked for, and the steps of
// launch and quit in their order. One is made by the program's entry, after this launch became the
// running instance; the windows the shell doesn't have (settings, welcome guide) answer its signals.
class ApplicationShell : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // Makes the panel content for a note panel window.
        NotePanelFactory panelFactory = {};
        // Whether a tray host runs; the desktop's answer when absent.
        std::optional<bool> trayAvailable = std::nullopt;
    };

    explicit ApplicationShell(Options options, QObject *parent = nullptr);
    ~ApplicationShell() override;

    // Builds the tray, starts every listener and serves what waited for the application. The tray
    // offers the settings window and the welcome guide only when their signals are connected by then.
    void launch();
    // A link handed over by the desktop or a later launch.
    void handleURL(const QString &url);
    // Folders handed over by the file manager's "Open With" or a later launch; the error text
    // when none of them names a folder.
    std::optional<QString> newNoteForItems(const QStringList &paths);
    // A later launch without anything to hand over.
    void reopen();
    // The funnel's toast for a folder it can't find, for a launch whose item was refused.
    void reportFolderNotFound();
    // The toast for a launch, this one or a later one handed over, refused for a folder whose name
    // holds a line break or control character.
    void reportFolderNameRefused();
    // Ends the application at once, for the tray's Quit and the signals a logout or a closing
    // terminal sends: the event loop stops without asking the windows, and the program's way out
    // calls prepareToQuit. Only the first call counts.
    void quit();
    // Saves the open panel's text as a draft and applies what a finished save answered.
    void prepareToQuit();
    // Waits a few seconds at most for a save still moving files (one held by a share that stopped
    // answering is left behind, its draft kept), unregisters the global shortcut, stops the
    // listeners and waits for the work on the thread pool, answering what it asks of this thread
    // meanwhile.
    void terminate();

    AppDelegate &delegate() const { return *m_delegate; }
    StatusMenu &statusMenu() const { return *m_menu; }
    StatusItem &statusItem() const { return *m_statusItem; }

signals:
    // The tray's Settings… and the intents; the tray's Welcome Guide… and the first launch.
    void settingsWindowRequested();
    void welcomeGuideRequested();

private:
    void rebuildStatusMenu();
    // Submits the saved notes and the matters again to an index begun afresh.
    void refillSearchIndex();
    // What each tray item does.
    void connectStatusMenu();

    Options m_options;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<RequestDeduplicator> m_deduplicator;
    std::unique_ptr<RequestRouter> m_router;
    std::unique_ptr<StatusMenu> m_menu;
    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<ShellSettingsEffects> m_effects;
    std::unique_ptr<DesktopSearchService> m_search;
    bool m_quitting = false;
};

} // namespace quillane
