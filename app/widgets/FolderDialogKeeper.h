#pragma once

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace quillane {

// Every folder dialog of the application goes through here, so that none holds the main thread
// over a share that stopped answering.
//
// A folder dialog reads its folders on a thread of its own, and deleting the dialog waits for that
// thread: over a silent share, for as long as the share is silent, with the application's main
// thread (its tray, its shortcut, its way out) held meanwhile. So a dialog that has closed is never
// deleted with its window or its caller: it is kept hidden and deleted only once every folder it
// showed answers a listing, looked at on a thread of its own (one per folder, however many dialogs
// showed it). One that never answers is left to the process's end.
//
// A new dialog also goes back first, on the main thread, to the folder the last one showed, which
// Qt keeps across runs for every program: the start folder, which has answered, stands in for it.
class FolderDialogKeeper
{
public:
    static FolderDialogKeeper &shared();

    // Notes the folders `dialog` shows from now on, the one it is in first, for putAway.
    static void follow(QFileDialog *dialog);
    // Takes the dialog away from its window and deletes it once the folders it showed answer.
    void putAway(QFileDialog *dialog);

    // The folder Qt's dialogs go back to, set to `folder`, which has answered. Left alone where Qt
    // keeps nothing yet, so that no settings file of Qt's appears for it.
    static void rememberStart(const QString &folder);

    // The first of `candidates` that answers as a folder, each looked at off the main thread while
    // its events run on, for at most `wait` in all; else the root, which is always at hand.
    static QString answeringFolder(const QStringList &candidates, std::chrono::milliseconds wait);
    static constexpr std::chrono::milliseconds startFolderWait{3000};

    // A folder dialog over `parent`, modal, starting in the first of `candidates` that answers (see
    // answeringFolder), put away once it closes: the folder chosen, or nothing when cancelled.
    // `prepare` sets the dialog's title, texts and options before it shows. The events run on
    // meanwhile, as for any modal dialog, from the start: what the caller holds may go.
    std::optional<QUrl> choose(QWidget *parent, const QStringList &candidates,
                               const std::function<void(QFileDialog &)> &prepare);

private:
    // The dialogs put away, each with the folders it showed that have yet to answer.
    struct Retired
    {
        QList<std::pair<QPointer<QFileDialog>, QSet<QString>>> waiting;
    };
    // Shared with the looks, which may answer after this object has gone.
    std::shared_ptr<Retired> m_retired = std::make_shared<Retired>();
};

} // namespace quillane
