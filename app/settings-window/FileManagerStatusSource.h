#pragma once

#include "app/desktop/FinderTarget.h"
#include "platform/core/Result.h"

#include <QObject>

#include <functional>

namespace quillane {

// What the Filing pane asks about the file manager: whether our file-manager actions are
// installed, whether the file manager publishes the folders it shows, and installing the actions.
// Completions run on the main thread, and only while `context` lives.
class FileManagerStatusSource
{
public:
    virtual ~FileManagerStatusSource() = default;
    virtual void checkActionsInstalled(QObject *context, std::function<void(bool)> completion) = 0;
    virtual void checkFolderAccess(QObject *context, std::function<void(FinderAutomationStatus)> completion) = 0;
    virtual Result<void, QString> installActions() = 0;

    // Over the shared file-manager integration and the user's desktop folders.
    static FileManagerStatusSource &shared();
};

} // namespace quillane
