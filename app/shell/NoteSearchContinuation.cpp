#include "app/shell/NoteSearchContinuation.h"

#include "platform/core/Logging.h"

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
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("pdf") || suffix == QLatin1String("md");
}

bool isNotePath(const QString &identifier)
{
    return identifier.startsWith(QLatin1Char('/')) && !identifier.contains(QChar(u'\0'));
}
} // namespace

bool NoteSearchContinuation::continueSearchResult(const QString &identifier, const Environment &environment)
{
    if (!isNotePath(identifier))
        return false;
    const QString path = QDir::cleanPath(identifier);
    if (!isNoteFileName(path) || !environment.isIndexedNote(path)) {
        qCInfo(lcSearch) << "Refused to open a search result that is not an indexed note:"
                         << logging::privatePath(path);
        return false;
    }

    const QFileInfo file(path);
    const QUrl url = QUrl::fromLocalFile(path);
    if (file.exists()) {
        // A link or a folder under a note's name is not what was indexed.
        if (file.isSymLink() || !file.isFile()) {
            qCInfo(lcSearch) << "Refused to open a search result that is not a regular file:"
                             << logging::privatePath(path);
            return false;
        }
        if (!environment.openFile(url))
            environment.revealFile(url);
        return true;
    }
    const QFileInfo folder(file.absolutePath());
    if (folder.isDir()) {
        environment.revealFolder(QUrl::fromLocalFile(folder.absoluteFilePath()));
        environment.showFailureToast(tr(
            "This note's file has been moved or deleted. Showing the folder it was saved in.", "Search result gone"));
    } else {
        environment.showFailureToast(
            tr("Can't find this note's file — it may have been renamed or moved.", "Search result gone"));
    }
    return true;
}

void NoteSearchContinuation::continueSearchResultLater(
    const QString &identifier, Environment environment,
    const std::function<void(const QString &path, std::function<void(bool)> done)> &isIndexedNoteLater,
    QObject *context)
{
    if (!isNotePath(identifier))
        return;
    QPointer<QObject> guard(context);
    isIndexedNoteLater(QDir::cleanPath(identifier), [guard, identifier, environment](bool indexed) mutable {
        environment.isIndexedNote = [indexed](const QString &) { return indexed; };
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, identifier, environment] {
                if (guard)
                    continueSearchResult(identifier, environment);
            },
            Qt::QueuedConnection);
    });
}

} // namespace quillane
