/*
 * Connects the settings window to the running application. shared() gathers the application-wide
 * managers, the system timers and clock, and the real dialogs into one struct that can be passed
 * around by value. The choosers answer with a path, or with nullopt when the user chose nothing,
 * so callers need no knowledge of the dialogs.
 */
#include "app/settings-window/SettingsServices.h"

#include "app/desktop/KeyboardShortcutManager.h"
#include "app/desktop/LoginItemManager.h"
#include "app/desktop/UpdateManager.h"
#include "app/settings-window/AssistantStatusSource.h"
#include "app/settings-window/FileManagerStatusSource.h"
#include "app/settings/AppSettings.h"
#include "app/storage/BookmarkStore.h"
#include "app/widgets/FolderDialogKeeper.h"
#include "platform/desktop/AccessibilitySettings.h"

#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace quillane {

SettingsFileChooser SettingsFileChooser::dialogs()
{
    SettingsFileChooser chooser;
    chooser.chooseFolder = [](QWidget *parent, const FolderRequest &request) -> std::optional<QString> {
        // Without a start folder Qt's dialog opens in the working folder, which for a program started
        // from a terminal or a launcher is no place of the user's.
        const std::optional<QUrl> chosen = FolderDialogKeeper::shared().choose(
            parent, {request.startFolder, QDir::homePath()}, [&request](QFileDialog &dialog) {
                dialog.setWindowTitle(request.title);
                dialog.setLabelText(QFileDialog::Accept, request.prompt);
                // Qt's folder dialog has no message line: the title says what to choose.
            });
        if (!chosen)
            return std::nullopt;
        return chosen->toLocalFile();
    };
    chooser.chooseFile = [](QWidget *parent, const FileRequest &request) -> std::optional<QString> {
        QFileDialog dialog(parent, request.title);
        // Limits the choice to a single existing file, so the first selected entry is the whole
        // answer.
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(request.nameFilters);
        // exec() runs a nested event loop: timers and other events can still be delivered before
        // the chooser returns.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };
    return chooser;
}

// The pointers are borrowed, so copies of the struct refer to the same objects. Whoever fills one
// with other objects must keep them alive for as long as a copy is in use.
SettingsServices SettingsServices::shared()
{
    SettingsServices services;
    services.settings = &AppSettings::shared();
    services.shortcuts = &KeyboardShortcutManager::shared();
    services.loginItems = &LoginItemManager::shared();
    services.updates = &UpdateManager::shared();
    services.bookmarks = &BookmarkStore::shared();
    services.fileManager = &FileManagerStatusSource::shared();
    services.assistant = &AssistantStatusSource::shared();
    services.chooser = SettingsFileChooser::dialogs();
    services.timers = &TimerFactory::system();
    services.clock = &Clock::system();
    services.accessibility = &AccessibilitySettings::system();
    // Captures nothing, so a copy handed to a worker thread depends on no pane or window.
    services.checkMattersFolder = [](const QString &path) { return MattersFolderStatus::check(path); };
    return services;
}

} // namespace quillane
