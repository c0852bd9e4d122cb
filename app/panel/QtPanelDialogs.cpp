#include "app/panel/QtPanelDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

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
    auto *dialog = new QFileDialog(window, request.title, request.startFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
    // The folder dialog has no line for a message; screen readers get it as the description.
    dialog->setAccessibleDescription(request.message);
    dialog->setToolTip(request.message);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion = std::move(completion)](int result) {
        const QList<QUrl> urls = dialog->selectedUrls();
        if (result != QDialog::Accepted || urls.isEmpty() || !urls.first().isLocalFile())
            completion(std::nullopt);
        else
            completion(urls.first());
    });
    dialog->open();
}

} // namespace quillane
