#pragma once

#include "app/settings-window/PollTimer.h"
#include "app/storage/MattersFolderStatus.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quillane {

class AccessibilitySettings;
class AppSettings;
class AssistantStatusSource;
class BookmarkStore;
class FileManagerStatusSource;
class KeyboardShortcutManager;
class LoginItemManager;
class UpdateManager;

// The modal choosers the panes run; tests answer them without a dialog.
struct SettingsFileChooser
{
    struct FolderRequest
    {
        QString title;
        QString message;
        QString prompt;
        QString startFolder; // empty: the home folder
    };
    struct FileRequest
    {
        QString title;
        QStringList nameFilters;
    };
    std::function<std::optional<QString>(QWidget *parent, const FolderRequest &)> chooseFolder;
    std::function<std::optional<QString>(QWidget *parent, const FileRequest &)> chooseFile;

    // QFileDialog, modal on the settings window.
    static SettingsFileChooser dialogs();
};

// Everything the settings window reaches outside itself. The application uses `shared()`; tests
// build one over fakes.
struct SettingsServices
{
    AppSettings *settings = nullptr;
    KeyboardShortcutManager *shortcuts = nullptr;
    LoginItemManager *loginItems = nullptr;
    UpdateManager *updates = nullptr;
    BookmarkStore *bookmarks = nullptr;
    FileManagerStatusSource *fileManager = nullptr;
    AssistantStatusSource *assistant = nullptr;
    SettingsFileChooser chooser;
    TimerFactory *timers = nullptr;
    Clock *clock = nullptr; // moves the panes' fades with `timers`
    AccessibilitySettings *accessibility = nullptr;
    // Blocking; run off the main thread.
    std::function<MattersFolderStatus(const QString &path)> checkMattersFolder;

    static SettingsServices shared();
};

} // namespace quillane
