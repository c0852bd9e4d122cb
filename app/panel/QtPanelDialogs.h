#pragma once

#include "app/panel/PanelDialogs.h"

namespace quillane {

// The alert as a window-modal message box and the folder choice as a window-modal folder dialog
// over the panel, so the rest of the application stays usable.
class QtPanelDialogs final : public PanelDialogs
{
public:
    static QtPanelDialogs &shared();

    void showAlert(QWidget *window, const SaveFailureAlert &alert,
                   std::function<void(SaveFailureAlert::Button)> response) override;
    void chooseFolder(QWidget *window, const FolderRequest &request,
                      std::function<void(std::optional<QUrl>)> completion) override;
};

} // namespace quillane
