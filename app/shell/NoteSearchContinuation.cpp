/*
 * Turns a path handed over by the desktop's search into an opened note, a revealed folder or a
 * toast. Both entry points check the path by its form and against the index, look at the disk,
 * then act on what was found. The direct one does so in one call; the later one moves from the
 * index's answer to the main thread, looks at the disk on another thread, and drops a choice that
 * a newer one has overtaken.
 */
#include "app/shell/NoteSearchContinuation.h"

#include "app/requests/FolderNotAnswering.h"
#include "platform/core/Logging.h"
#include "platform/core/RunInBackground.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcSearch, "com.quillane.Spotlight", QtInfoMsg)

bool isNoteFileName(const QString &path)
{
    // Only the last suffix counts, in either case: "Call.v2.PDF" gives "pdf" and passes,
    // "Call.pdf.txt" gives "txt" and doesn't.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("pdf") || suffix == QLatin1String("md");
}

bool isNotePath(const QString &identifier)
{
    // A relative path would depend on the working directory, and a NUL could end the path early in
    // a system call.
    return identifier.startsWith(QLatin1Char('/')) && !identifier.contains(QChar(u'\0'));
}

// The desktop's search hands over one choice at a time: only the latest is opened, however many a
// share that stopped answering held.
quint64 latestActivation = 0;
} // namespace

std::optional<QString> NoteSearchContinuation::admittedPath(const QString &identifier, const Environment &environment)
{
    if (!isNotePath(identifier))
        return std::nullopt;
    // Cleaned before the checks, so that the name tested, the path asked of the index and the path
    // opened are one: "/m/a.pdf/.." becomes "/m", which has no suffix and is refused.
    const QString path = QDir::cleanPath(identifier);
    if (!isNoteFileName(path) || !environment.isIndexedNote(path)) {
        qCInfo(lcSearch) << "Refused to open a search result that is not an indexed note:"
                         << logging::privatePath(path);
        return std::nullopt;
    }
    return path;
}

NoteSearchContinuation::FileLook NoteSearchContinuation::lookAt(const QString &path)
{
    const QFileInfo file(path);
    FileLook look;
    look.exists = file.exists();
    // A link or a folder under a note's name is not what was indexed.
    look.isRegularFile = look.exists && !file.isSymLink() && file.isFile();
    look.folderExists = !look.exists && QFileInfo(file.absolutePath()).isDir();
    return look;
}

bool NoteSearchContinuation::continueWith(const QString &path, const FileLook &look, const Environment &environment)
{
    const QUrl url = QUrl::fromLocalFile(path);
    // Tested first: without an answer the other fields are all false, which would read as a
    // missing file in a missing folder.
    if (!look.answered) {
        environment.showFailureToast(FolderNotAnswering::message());
        return true;
    }
    if (look.exists) {
        if (!look.isRegularFile) {
            qCInfo(lcSearch) << "Refused to open a search result that is not a regular file:"
                             << logging::privatePath(path);
            return false;
        }
        if (!environment.openFile(url))
            environment.revealFile(url);
        return true;
    }
    if (look.folderExists) {
        environment.revealFolder(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        environment.showFailureToast(tr(
            "This note's file has been moved or deleted. Showing the folder it was saved in.", "Search result gone"));
    } else {
        environment.showFailureToast(
            tr("Can't find this note's file — it may have been renamed or moved.", "Search result gone"));
    }
    return true;
}

bool NoteSearchContinuation::continueSearchResult(const QString &identifier, const Environment &environment)
{
    const std::optional<QString> path = admittedPath(identifier, environment);
    return path && continueWith(*path, lookAt(*path), environment);
}

void NoteSearchContinuation::continueSearchResultLater(
    const QString &identifier, Environment environment,
    const std::function<void(const QString &path, std::function<void(bool)> done)> &isIndexedNoteLater,
    QObject *context)
{
    if (!isNotePath(identifier))
        return;
    QPointer<QObject> guard(context);
    // Numbered before the index is asked, so choices rank by when they were made, not by how soon
    // they are answered: choice 1, answered after choice 2 was made, no longer matches the counter
    // and is dropped.
    const quint64 activation = ++latestActivation;
    isIndexedNoteLater(QDir::cleanPath(identifier), [guard, activation, identifier, environment](bool indexed) mutable {
        // The answer in hand stands in for the index, so admittedPath applies its usual rules
        // without a second query.
        environment.isIndexedNote = [indexed](const QString &) { return indexed; };
        const std::optional<QString> path = admittedPath(identifier, environment);
        if (!path)
            return;
        // The index may answer on another thread, while the guard and the counter belong to the
        // main one.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, activation, path = *path, environment] {
                if (!guard || activation != latestActivation)
                    return;
                FileLook unanswered;
                unanswered.answered = false;
                // The note may lie on a share that stopped answering: its file is looked at on a
                // thread of its own, which neither the main thread nor the quit ever waits for.
                runOnOwnThread(
                    {QStringLiteral("search result"), path}, [path] { return lookAt(path); }, guard.data(),
                    [activation, path, environment](const FileLook &look) {
                        // Compared again, since another result can be chosen while the disk is
                        // looked at.
                        if (activation != latestActivation) {
                            qCDebug(lcSearch) << "A later search result was chosen meanwhile: dropped";
                            return;
                        }
                        continueWith(path, look, environment);
                    },
                    unanswered);
            },
            Qt::QueuedConnection);
    });
}

} // namespace quillane
