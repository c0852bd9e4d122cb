#pragma once

#include "app/panel/PanelDialogs.h"

#include <QPointer>
#include <QSet>

#include <memory>

class QFileDialog;

namespace quillane {

// The alert as a window-modal message box and the folder choice as a window-modal folder dialog
// over the panel, so the rest of the application stays usable.
//
// A folder dialog reads its folders on a thread of its own, and deleting the dialog waits for that
// thread: over a share that stopped answering, for as long as the share is silent, with the
// application's main thread (its tray, its shortcut, its way out) held meanwhile. So a dialog that
// has closed, or whose window goes, is never deleted with it: it is kept hidden and deleted only
// once every folder it showed answers a listing, looked at on a thread of its own (one per folder,
// however many dialogs showed it). One that never answers is left to the process's end.
class QtPanelDialogs final : public PanelDialogs
{
public:
    static QtPanelDialogs &shared();

    void showAlert(QWidget *window, const SaveFailureAlert &alert,
                   std::function<void(SaveFailureAlert::Button)> response) override;
    void chooseFolder(QWidget *window, const FolderRequest &request,
                      std::function<void(std::optional<QUrl>)> completion) override;
    void letGo(QWidget *window) override;

private:
    // The dialogs put away, each with the folders it showed that have yet to answer.
    struct Retired
    {
        QList<std::pair<QPointer<QFileDialog>, QSet<QString>>> waiting;
    };

    // Takes the dialog away from its window and deletes it once `folders` answer.
    void retire(QFileDialog *dialog, const QStringList &folders);

    struct OpenDialog
    {
        QPointer<QFileDialog> dialog;
        std::shared_ptr<QStringList> shown; // the folders it showed
    };
    QList<OpenDialog> m_open;
    // Shared with the looks, which may answer after this object has gone.
    std::shared_ptr<Retired> m_retired = std::make_shared<Retired>();
};

} // namespace quillane
