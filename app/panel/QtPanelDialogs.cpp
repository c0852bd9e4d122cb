#include "app/panel/QtPanelDialogs.h"

#include "platform/core/RunInBackground.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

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
    m_open.removeIf([](const OpenDialog &open) { return open.dialog.isNull(); });
    // A new folder dialog first goes back, on the main thread, to the folder a dialog showed last:
    // in this run the one any dialog was last set to, else the one Qt's settings keep for every
    // program. Over a share gone silent since, the application would freeze before the dialog even
    // shows. The start folder, which has answered, stands in for the kept one (dialogs of this
    // run go back to the root as they are put away).
    if (!request.startFolder.isEmpty()) {
        QSettings kept(QSettings::UserScope, QStringLiteral("QtProject"));
        if (kept.childGroups().contains(QStringLiteral("FileDialog")))
            kept.setValue(QStringLiteral("FileDialog/lastVisited"),
                          QUrl::fromLocalFile(request.startFolder).toString());
    }
    auto *dialog = new QFileDialog(window, request.title, request.startFolder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
    // The folder dialog has no line for a message; screen readers get it as the description.
    dialog->setAccessibleDescription(request.message);
    dialog->setToolTip(request.message);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    auto shown = std::make_shared<QStringList>(QStringList{dialog->directory().absolutePath()});
    QObject::connect(dialog, &QFileDialog::directoryEntered, dialog, [shown](const QString &folder) {
        if (!shown->contains(folder))
            shown->append(folder);
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [this, dialog, shown, completion = std::move(completion)](int result) {
                         const QList<QUrl> urls = dialog->selectedUrls();
                         m_open.removeIf([dialog](const OpenDialog &open) { return open.dialog == dialog; });
                         dialog->disconnect();
                         retire(dialog, *shown);
                         if (result != QDialog::Accepted || urls.isEmpty() || !urls.first().isLocalFile())
                             completion(std::nullopt);
                         else
                             completion(urls.first());
                     });
    m_open.append({dialog, shown});
    dialog->open();
}

void QtPanelDialogs::letGo(QWidget *window)
{
    const QList<OpenDialog> open = std::exchange(m_open, {});
    for (const OpenDialog &each : open) {
        if (!each.dialog)
            continue;
        if (each.dialog->parentWidget() != window) {
            m_open.append(each);
            continue;
        }
        // Unanswered: whoever asked goes with the window.
        each.dialog->disconnect();
        retire(each.dialog, *each.shown);
    }
}

void QtPanelDialogs::retire(QFileDialog *dialog, const QStringList &folders)
{
    dialog->hide();
    dialog->setParent(nullptr);
    // The next dialog goes back to where this one was last set: the root always answers.
    dialog->setDirectory(QDir::rootPath());
    QSet<QString> waitingFor(folders.begin(), folders.end());
    waitingFor.remove(QString());
    if (waitingFor.isEmpty()) {
        dialog->deleteLater();
        return;
    }
    m_retired->waiting.append({dialog, waitingFor});
    for (const QString &folder : std::as_const(waitingFor)) {
        // What the dialog's own thread does with a folder: list it and read what each entry is. Once
        // that answers, its thread has nothing left to wait for there.
        const auto answers = [folder] {
            QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            while (entries.hasNext())
                (void)entries.nextFileInfo().lastModified();
            return true;
        };
        runOnOwnThread(
            {QStringLiteral("put-away folder dialog"), folder}, answers, qApp,
            [retired = m_retired, folder](bool answered) {
                if (!answered)
                    return;
                for (auto it = retired->waiting.begin(); it != retired->waiting.end();) {
                    it->second.remove(folder);
                    if (it->first && !it->second.isEmpty()) {
                        ++it;
                        continue;
                    }
                    if (it->first)
                        it->first->deleteLater();
                    it = retired->waiting.erase(it);
                }
            },
            false);
    }
}

} // namespace quillane
