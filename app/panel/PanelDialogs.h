#pragma once

#include "app/panel/SaveFailureAlert.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace quillane {

// The dialogs the note panel opens over itself, so that its recovery paths can be run without
// anyone clicking.
class PanelDialogs
{
public:
    // A folder to pick.
    struct FolderRequest
    {
        QString title;
        QString message;
        QString prompt;      // the accept button
        QString startFolder; // empty: the dialog's own choice
        bool canCreateFolders = false;

        friend bool operator==(const FolderRequest &, const FolderRequest &) = default;
    };

    virtual ~PanelDialogs() = default;
    // Shows the alert over the window (or on its own without one) and reports the button pressed,
    // once, later.
    virtual void showAlert(QWidget *window, const SaveFailureAlert &alert,
                           std::function<void(SaveFailureAlert::Button)> response) = 0;
    // Lets the user pick one folder; reports it, or none when cancelled, once, later.
    virtual void chooseFolder(QWidget *window, const FolderRequest &request,
                              std::function<void(std::optional<QUrl>)> completion) = 0;
    // The window is about to go: a dialog still open over it closes unanswered, and is not taken
    // with it.
    virtual void letGo(QWidget *window) { (void)window; }
};

} // namespace quillane
