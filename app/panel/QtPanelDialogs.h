#pragma once

#include "app/panel/PanelDialogs.h"

#include <QPointer>

class QFileDialog;

namespace quillane {

// The alert as a window-modal message box and the folder choice as a window-modal folder dialog
// over the panel, so the rest of the application stays usable.
//
// A folder dialog that has closed, or whose window goes, is never deleted with it: it is put away
// (FolderDialogKeeper), as deleting it could wait for a share that stopped answering.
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
    QList<QPointer<QFileDialog>> m_open;
};

} // namespace quillane
