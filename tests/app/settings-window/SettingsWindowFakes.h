/*
 * Gives the settings window a full set of services with no real desktop behind them.
 * SettingsHarness owns the fakes and the managers built over them, and services() hands out
 * pointers into it, so it must outlive whatever uses them. One preference store backs both the
 * settings and the bookmarks. A test sets answers or state on the public members, drives the
 * window, then reads back counts and recorded requests. The file manager's answers wait for the
 * test, while the assistant's come at once from plain fields.
 */
#pragma once

#include "app/desktop/KeyboardShortcutManager.h"
#include "app/desktop/LoginItemManager.h"
#include "app/desktop/UpdateManager.h"
#include "app/settings-window/AssistantStatusSource.h"
#include "app/settings-window/FileManagerStatusSource.h"
#include "app/settings-window/SettingsServices.h"
#include "app/settings/AppSettings.h"
#include "app/storage/BookmarkStore.h"
#include "tests/support/fakes/FakeAccessibilitySettings.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeDesktopShortcuts.h"
#include "tests/support/fakes/FakeHotKeyFacility.h"
#include "tests/support/fakes/FakeLoginItemService.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeSoftwareUpdater.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QPointer>
#include <QQueue>

#include <memory>

namespace quillane::testing {

// Holds every question until the test answers it, in any order.
class FakeFileManagerStatusSource final : public FileManagerStatusSource
{
public:
    // Just one of the two callbacks is set, depending on the list: actions in actionQuestions,
    // folder in folderQuestions. The QPointer turns null when the asking object is destroyed,
    // which is how a late answer is dropped instead of reaching a dead object.
    struct Pending
    {
        QPointer<QObject> context;
        std::function<void(bool)> actions;
        std::function<void(FinderAutomationStatus)> folder;
    };
    void checkActionsInstalled(QObject *context, std::function<void(bool)> completion) override
    {
        actionQuestions.append({context, std::move(completion), {}});
    }
    void checkFolderAccess(QObject *context, std::function<void(FinderAutomationStatus)> completion) override
    {
        folderQuestions.append({context, {}, std::move(completion)});
    }
    Result<void, QString> installActions() override
    {
        ++installCount;
        if (!installFailure.isEmpty())
            return installFailure;
        return {};
    }
    void answerActions(int index, bool installed)
    {
        // Works on a copy because the callback may ask again, and an append could move the
        // elements under a reference. The entry is not removed, so index 0 stays the first
        // question, and the same one can be answered twice.
        Pending p = actionQuestions.at(index);
        if (p.context)
            p.actions(installed);
    }
    void answerFolder(int index, FinderAutomationStatus status)
    {
        Pending p = folderQuestions.at(index);
        if (p.context)
            p.folder(status);
    }
    QList<Pending> actionQuestions;
    QList<Pending> folderQuestions;
    int installCount = 0;
    QString installFailure;
};

// Availability, route and addresses are plain values the test can set. Only refreshAvailability()
// and set() emit statusChanged(), the former without changing the availability; the setters for
// the server, model and remote address store in silence.
class FakeAssistantStatusSource final : public AssistantStatusSource
{
public:
    AssistantAvailability availability() const override { return m_availability; }
    std::optional<AssistantRoute> currentRoute() const override { return route; }
    void refreshAvailability() override
    {
        ++refreshCount;
        emit statusChanged();
    }
    std::optional<QString> serverURL() const override { return server; }
    void setServerURL(const QString &v) override { server = v; }
    std::optional<QString> model() const override { return modelName; }
    void setModel(const QString &v) override { modelName = v; }
    std::optional<QString> remoteServerURL() const override { return remote; }
    void setRemoteServerURL(const QString &v) override { remote = v; }
    bool offersRemoteKey() const override { return true; }
    bool setRemoteKey(const QString &key) override
    {
        // The key is recorded even when keepsKeys is false and the call reports failure.
        keys.append(key);
        return keepsKeys;
    }

    // Leaving out the second argument puts the route back to onDevice, whatever the availability;
    // pass std::nullopt for no route. Both fields change before the signal, so a listener never
    // reads a mixed state.
    void set(AssistantAvailability a, std::optional<AssistantRoute> r = AssistantRoute::onDevice)
    {
        m_availability = std::move(a);
        route = r;
        emit statusChanged();
    }

    AssistantAvailability m_availability{AssistantAvailability::available};
    std::optional<AssistantRoute> route = AssistantRoute::onDevice;
    std::optional<QString> server = QStringLiteral("http://127.0.0.1:8080/v1");
    std::optional<QString> modelName = QString();
    std::optional<QString> remote = QString();
    int refreshCount = 0;
    QStringList keys;
    bool keepsKeys = true;
};

// The settings window's services over fakes: in-memory settings, a fake hot-key facility, login
// item and updater, timers fired by hand and choosers answered from queues.
class SettingsHarness
{
public:
    SettingsHarness()
        : settings(defaults, nullptr)
        , shortcuts(settings, hotKeys, &desktopSnapshot)
        , loginItems(login)
        , updates(nullptr,
                  UpdateManager::WindowSystem{[] {}, [] { return QList<QWidget *>(); }, [](QWidget *) {},
                                              [](const QString &) {}},
                  clock)
        , bookmarks(defaults)
    {
        // The desktop's first reading in, so that each change a test makes is read exactly once.
        settle([this] { return desktopSnapshot.isRead(); });
    }

    SettingsServices services()
    {
        SettingsServices s;
        s.settings = &settings;
        s.shortcuts = &shortcuts;
        s.loginItems = &loginItems;
        s.updates = &updates;
        s.bookmarks = &bookmarks;
        s.fileManager = &fileManager;
        s.assistant = &assistant;
        s.timers = &timers;
        s.clock = &clock;
        s.accessibility = &accessibility;
        // The request is recorded before the answer is looked up. An empty queue answers
        // std::nullopt, the same as a queued std::nullopt, so a chooser the test did not prepare
        // for returns no path.
        s.chooser.chooseFolder = [this](QWidget *,
                                        const SettingsFileChooser::FolderRequest &request) -> std::optional<QString> {
            folderRequests.append(request);
            return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.dequeue();
        };
        s.chooser.chooseFile = [this](QWidget *,
                                      const SettingsFileChooser::FileRequest &request) -> std::optional<QString> {
            fileRequests.append(request);
            return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.dequeue();
        };
        // Read when services() is called: a checker assigned later doesn't reach services already
        // handed out. An empty one leaves the value SettingsServices starts with.
        if (checkMattersFolder)
            s.checkMattersFolder = checkMattersFolder;
        return s;
    }

    // Runs the event loop until the fake desktop's reading is in (the benchmarks use this harness
    // too, without the tests' helpers).
    static void settle(const std::function<bool()> &done)
    {
        // Gives up after five seconds without reporting it, so a caller that depends on the
        // condition finds out through its own checks.
        QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // What the desktop holds, once its snapshot has read it.
    void setDesktopHeld(const QList<HotKeyCombination> &held)
    {
        desktop->setHeld(held);
        settle([&] { return desktopSnapshot.held() == held; });
    }

    // The manager configured as the shell does at start, counting presses.
    void configureShortcut()
    {
        shortcuts.configure([this] { ++shortcutPresses; });
    }

    // Members are built in the order they are declared and destroyed in reverse. Settings must
    // follow defaults, shortcuts must follow settings, hotKeys and desktopSnapshot, and updates
    // must follow clock; otherwise a constructor would be handed an object not yet constructed.
    FakePreferenceStore defaults;
    AppSettings settings;
    FakeHotKeyFacility hotKeys;
    std::shared_ptr<FakeDesktopShortcuts> desktop = std::make_shared<FakeDesktopShortcuts>(); // holds nothing
    DesktopShortcutsSnapshot desktopSnapshot{desktop};
    KeyboardShortcutManager shortcuts;
    FakeLoginItemService login;
    LoginItemManager loginItems;
    FakeClock clock;
    UpdateManager updates;
    BookmarkStore bookmarks;
    FakeFileManagerStatusSource fileManager;
    FakeAssistantStatusSource assistant;
    FakeTimerFactory timers{clock};
    FakeAccessibilitySettings accessibility;
    QQueue<std::optional<QString>> folderAnswers;
    QQueue<std::optional<QString>> fileAnswers;
    QList<SettingsFileChooser::FolderRequest> folderRequests;
    QList<SettingsFileChooser::FileRequest> fileRequests;
    std::function<MattersFolderStatus(const QString &)> checkMattersFolder;
    int shortcutPresses = 0;
};

} // namespace quillane::testing
