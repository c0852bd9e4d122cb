#pragma once

#include "app/settings/IndustryProfile.h"
#include "platform/desktop/LoginItemService.h"

#include <QCoreApplication>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace quillane {

class AccessibilitySettings;
class AppSettings;
class Clock;
class TimerFactory;

// Everything the welcome guide reaches outside itself. The guide never links the shell: what the
// shell owns (the note funnel, the login item, the file-manager actions and folder source) comes in
// as callbacks, which the application fills from its shared objects and tests fill with fakes.
struct OnboardingServices
{
    struct FolderRequest
    {
        QString title;
        QString message;
        QString prompt;
        QString startFolder; // empty: the user's home
    };

    AppSettings *settings = nullptr;
    AccessibilitySettings *accessibility = nullptr;
    TimerFactory *timers = nullptr;
    Clock *clock = nullptr; // the system's when null; moves the page transitions with `timers`

    // A modal folder chooser: the chosen path, or nothing when cancelled.
    std::function<std::optional<QString>(QWidget *parent, const FolderRequest &)> chooseFolder;
    // Stores the matters folder's bookmark; whether it was stored.
    std::function<bool(const QUrl &)> saveMattersRoot;
    // Speaks a text to a screen reader (an accessible alert raised by `source`).
    std::function<void(QWidget *source, const QString &text)> announce;

    // The shell: opens the note panel for a folder through its one funnel.
    std::function<void(const QUrl &folder)> openNotePanelForFolder;
    // The login item: turns starting at login on or off (the result is only logged by its owner),
    // and its status now.
    std::function<bool(bool)> setLaunchAtLogin;
    std::function<LoginItemStatus()> loginItemStatus;
    // The file-manager actions: whether they are in place, answered later on the thread of
    // `context` and only while it lives; and installing them.
    std::function<void(QObject *context, std::function<void(bool)>)> checkFileManagerActions;
    std::function<void()> installFileManagerActions;
    // Whether the file manager publishes the folder it shows, answered like the check above.
    std::function<void(QObject *context, std::function<void(bool)>)> checkFileManagerFolders;

    // The folder test of the industry page: a view made for the page, with the button title and
    // prompt given. Absent: the page shows the naming example without a test.
    std::function<QWidget *(QWidget *parent, const QString &buttonTitle, const QString &prompt)> makeFolderTest;
    // Asks before a profile replaces filing settings the user changed; true to switch.
    std::function<bool(QWidget *parent, const IndustryProfile &profile)> confirmProfileSwitch;

    // The shared settings, the desktop's accessibility settings, the system timers, folder dialogs,
    // the shared bookmark store, accessible alerts and the profile-switch alert. The shell's
    // callbacks are left empty for the caller to fill.
    static OnboardingServices standard();

    // The text of the profile-switch question.
    static QString profileSwitchTitle();
    static QString profileSwitchMessage(const IndustryProfile &profile);

    Q_DECLARE_TR_FUNCTIONS(OnboardingServices)
};

} // namespace quillane
