#include "app/panel/QtPanelDialogs.h"

#include "app/widgets/FolderDialogKeeper.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace quillane {

QtPanelDialogs &QtPanelDialogs::shared()
{
    static QtPanelDialogs dialogs;
    return dialogs;
}

void QtPanelDialogs::showAlert(QWidget *window, const SaveFailureAlert &alert,
                               std::function<void(SaveFailureAlert::Button)> response)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), alert.message, QMessageBox::NoButton, window);
    // The alert speaks for the application, by the name the user knows it by; untitled, X11 would
    // show the program's lower-case name.
    box->setWindowTitle(QStringLiteral("Quillane"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(alert.informativeText);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QHash<QAbstractButton *, SaveFailureAlert::Button> buttons;
    for (int i = 0; i < alert.buttons.size(); ++i) {
        const auto kind = alert.buttons[i];
        const auto role = kind == SaveFailureAlert::Button::cancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        QPushButton *button = box->addButton(SaveFailureAlert::title(kind), role);
        buttons.insert(button, kind);
        if (i == 0)
            box->setDefaultButton(button);
        if (kind == SaveFailureAlert::Button::cancel)
            box->setEscapeButton(button);
    }
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, response = std::move(response)](int) {
        // Closing the box any other way is a cancel.
        response(buttons.value(box->clickedButton(), SaveFailureAlert::Button::cancel));
    });
    box->open();
}

void QtPanelDialogs::chooseFolder(QWidget *window, const FolderRequest &request,
                                  std::function<void(std::optional<QUrl>)> completion)
{
    m_open.removeIf([](const QPointer<QFileDialog> &open) { return open.isNull(); });
    // A new folder dialog first goes back, on the main thread, to the folder a dialog showed last:
    // in this run the one any dialog was last set to, else the one Qt's settings keep for every
    // program. Over a share gone silent since, the application would freeze before the dialog even
    // shows. The start folder, which has answered, stands in for the kept one (dialogs of this
    // run go back to the root as they are put away).
    FolderDialogKeeper::rememberStart(request.startFolder);
    auto *dialog = new QFileDialog(window, request.title, request.startFolder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
    // The folder dialog has no line for a message; screen readers get it as the description.
    dialog->setAccessibleDescription(request.message);
    dialog->setToolTip(request.message);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    FolderDialogKeeper::follow(dialog);
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [this, dialog, completion = std::move(completion)](int result) {
                         const QList<QUrl> urls = dialog->selectedUrls();
                         m_open.removeAll(dialog);
                         FolderDialogKeeper::shared().putAway(dialog);
                         if (result != QDialog::Accepted || urls.isEmpty() || !urls.first().isLocalFile())
                             completion(std::nullopt);
                         else
                             completion(urls.first());
                     });
    m_open.append(dialog);
    dialog->open();
}

void QtPanelDialogs::letGo(QWidget *window)
{
    const QList<QPointer<QFileDialog>> open = std::exchange(m_open, {});
    for (const QPointer<QFileDialog> &dialog : open) {
        if (!dialog)
            continue;
        if (dialog->parentWidget() != window) {
            m_open.append(dialog);
            continue;
        }
        // Unanswered: whoever asked goes with the window.
        FolderDialogKeeper::shared().putAway(dialog);
    }
}

} // namespace quillane
