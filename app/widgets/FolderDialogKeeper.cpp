#include "app/widgets/FolderDialogKeeper.h"

#include "platform/core/RunInBackground.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <utility>

namespace quillane {

namespace {

// Where a dialog keeps the folders it showed.
constexpr const char *shownProperty = "quillaneShownFolders";

void noteShown(QFileDialog *dialog, const QString &folder)
{
    QStringList shown = dialog->property(shownProperty).toStringList();
    if (folder.isEmpty() || shown.contains(folder))
        return;
    shown.append(folder);
    dialog->setProperty(shownProperty, shown);
}

} // namespace

FolderDialogKeeper &FolderDialogKeeper::shared()
{
    static FolderDialogKeeper keeper;
    return keeper;
}

void FolderDialogKeeper::follow(QFileDialog *dialog)
{
    noteShown(dialog, dialog->directory().absolutePath());
    QObject::connect(dialog, &QFileDialog::directoryEntered, dialog,
                     [dialog](const QString &folder) { noteShown(dialog, folder); });
}

void FolderDialogKeeper::putAway(QFileDialog *dialog)
{
    const QStringList folders = dialog->property(shownProperty).toStringList();
    dialog->disconnect();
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

void FolderDialogKeeper::rememberStart(const QString &folder)
{
    if (folder.isEmpty())
        return;
    QSettings kept(QSettings::UserScope, QStringLiteral("QtProject"));
    if (kept.childGroups().contains(QStringLiteral("FileDialog")))
        kept.setValue(QStringLiteral("FileDialog/lastVisited"), QUrl::fromLocalFile(folder).toString());
}

QString FolderDialogKeeper::answeringFolder(const QStringList &candidates, std::chrono::milliseconds wait)
{
    enum class Look { waiting, folder, notFolder };
    auto seen = std::make_shared<QList<Look>>(candidates.size(), Look::waiting);
    QEventLoop loop;
    // The first candidate that is a folder, once every earlier one has answered that it is not.
    const auto settled = [&candidates, seen]() -> std::optional<QString> {
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (seen->at(i) == Look::waiting)
                return std::nullopt;
            if (seen->at(i) == Look::folder)
                return candidates.at(i);
        }
        return QDir::rootPath();
    };
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QString folder = candidates.at(i);
        if (folder.isEmpty()) {
            (*seen)[i] = Look::notFolder;
            continue;
        }
        // On a thread of its own: the quit does not wait for a look held by a silent share.
        runOnOwnThread(
            {QStringLiteral("folder dialog start"), folder}, [folder] { return QFileInfo(folder).isDir(); }, &loop,
            [seen, i, &loop](bool isFolder) {
                (*seen)[i] = isFolder ? Look::folder : Look::notFolder;
                loop.quit();
            },
            false);
    }
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(wait);
    while (!settled() && bound.isActive()) {
        // Once the application quits, a loop ends as it starts: nothing waits any longer.
        if (loop.exec() != 0)
            break;
    }
    // Past the wait, a candidate yet to answer counts as not there.
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (seen->at(i) == Look::folder)
            return candidates.at(i);
    }
    return QDir::rootPath();
}

std::optional<QUrl> FolderDialogKeeper::choose(QWidget *parent, const QStringList &candidates,
                                               const std::function<void(QFileDialog &)> &prepare)
{
    QPointer<QWidget> owner(parent);
    const QString start = answeringFolder(candidates, startFolderWait);
    // Its window went while the start folder was looked for: there is nothing to ask over.
    if (parent && !owner)
        return std::nullopt;
    rememberStart(start);
    auto *dialog = new QFileDialog(parent, QString(), start);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (prepare)
        prepare(*dialog);
    follow(dialog);
    QPointer<QFileDialog> guard(dialog);
    const int result = dialog->exec();
    // Gone with its window while it ran: nothing was chosen.
    if (!guard)
        return std::nullopt;
    const QList<QUrl> urls = dialog->selectedUrls();
    putAway(dialog);
    if (result != QDialog::Accepted || urls.isEmpty() || !urls.first().isLocalFile())
        return std::nullopt;
    return urls.first();
}

} // namespace quillane
