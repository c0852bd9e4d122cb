#include "app/requests/RequestRouter.h"

#include "Vellumcraft/JsonCoding.h"
#include "app/requests/FolderNotAnswering.h"
#include "app/requests/FolderURL.h"
#include "app/requests/NewFileCreator.h"
#include "app/requests/NotePanelFunnel.h"
#include "app/requests/RequestDeduplicator.h"
#include "platform/core/Clock.h"
#include "platform/core/Logging.h"
#include "platform/core/RunInBackground.h"

#include <QLoggingCategory>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcRequests, "com.quillane.Requests", QtInfoMsg)
}

RequestRouter::RequestRouter(NotePanelFunnel &funnel, RequestDeduplicator &deduplicator,
                             FileKindEnabled fileKindEnabled, const Clock &clock, FileSystem &fs, QObject *parent)
    : QObject(parent)
    , m_funnel(funnel)
    , m_deduplicator(deduplicator)
    , m_fileKindEnabled(std::move(fileKindEnabled))
    , m_clock(clock)
    , m_fs(fs)
{
}

void RequestRouter::handleNewNoteURLRequest(const QUrl &folder, const std::optional<QUuid> &requestID)
{
    qCInfo(lcRequests, "Link request %s for %s",
           requestID ? qUtf8Printable(json::uuidText(*requestID)) : "(no identifier)",
           qUtf8Printable(logging::privatePath(folder.toLocalFile())));
    if (requestID && !m_deduplicator.shouldProcess(*requestID, m_clock.monotonicMs()))
        return;
    m_funnel.openNotePanelForFolder(folder);
}

void RequestRouter::handleExtensionRequest(const NoteRequest &request)
{
    qCInfo(lcRequests, "Helper request %s (%s) for %s", qUtf8Printable(json::uuidText(request.requestID)),
           request.newFileKind ? qUtf8Printable(request.newFileKind->storedValue()) : "note",
           qUtf8Printable(logging::privatePath(request.folderPath)));
    if (!m_deduplicator.shouldProcess(request.requestID, m_clock.monotonicMs()))
        return;
    // Any program of the user can write the app group: only a real folder, links resolved, is used.
    // The folder may be on a share that stops answering: looked at here, the application would
    // freeze; on the shared pool, the quit would wait for it.
    FileSystem *fs = &m_fs;
    const QString path = request.folderPath;
    // The folders a silent share held are acted on only while no later request has come, so that
    // they don't all open, or ask, at once when it answers.
    std::function<bool()> isLatest = takeTurn();
    struct FolderLook
    {
        std::optional<QString> folderPath;
        bool answered = true;
    };
    runOnOwnThread(
        {QStringLiteral("file-manager request"), path},
        [fs, path] { return FolderLook{FolderURL::canonicalExistingFolder(path, *fs)}; }, this,
        [this, isLatest = std::move(isLatest), kind = request.newFileKind](const FolderLook &look) {
            if (!isLatest()) {
                qCDebug(lcRequests, "A later request came while this one's folder was looked at: dropped");
                return;
            }
            if (!look.answered) {
                handleFolderNotAnswering();
                return;
            }
            const std::optional<QString> &folderPath = look.folderPath;
            if (!folderPath) {
                qCDebug(lcRequests, "Dropped request for a missing folder");
                return;
            }
            const QUrl folder = QUrl::fromLocalFile(*folderPath);
            if (kind)
                createNewFile(*kind, folder);
            else
                m_funnel.openNotePanelForFolder(folder);
        },
        FolderLook{std::nullopt, false});
}

void RequestRouter::handleAnnouncedRequest(const NoteRequest &request)
{
    // Dated when the user asked, before the helper looked at the folder: one a silent share held
    // there comes only when it answers, after the requests the user has gone on to.
    if (m_funnel.overtakenSince(request.timestamp)) {
        qCInfo(lcRequests, "A later request came while the helper looked at this one's folder: dropped");
        return;
    }
    handleExtensionRequest(request);
}

std::function<bool()> RequestRouter::takeTurn()
{
    return m_funnel.takeTurn();
}

void RequestRouter::handleUnknownMatter(const QString &matterNumber)
{
    m_funnel.reportUnknownMatter(matterNumber);
}

void RequestRouter::handleFolderNameRefused()
{
    m_funnel.reportFolderNameRefused();
}

void RequestRouter::handleFolderNotAnswering()
{
    qCInfo(lcRequests, "A request was turned away: folders that stopped answering hold its look-ups");
    m_funnel.showFailureToast(FolderNotAnswering::message(), FolderNotAnswering::detail());
}

void RequestRouter::createNewFile(NewFileType kind, const QUrl &folder)
{
    if (!m_fileKindEnabled || !m_fileKindEnabled(kind))
        return;
    const auto created = NewFileCreator::create(kind, folder, m_fs);
    if (created) {
        m_funnel.revealInFileManager(created.value());
        return;
    }
    m_funnel.showFailureToast(created.error().description(),
                              tr("Check that the folder is still there and that you can write to it.",
                                 "Second line of the toast when an empty file could not be created"));
}

std::optional<QString> RequestRouter::createFileNoteFromService(const QList<QUrl> &items)
{
    std::optional<QUrl> first;
    for (const QUrl &item : items) {
        if (item.isLocalFile() && FolderURL::isAcceptableFolderPath(item.toLocalFile())) {
            first = item;
            break;
        }
    }
    if (!first)
        return tr("No folder selected", "Error returned to the service entry without a file or folder");

    // The item may be on a share that stops answering: it is looked at off the main thread, on a
    // thread the quit doesn't wait for.
    FileSystem *fs = &m_fs;
    const QUrl item = *first;
    std::function<bool()> isLatest = takeTurn();
    runOnOwnThread(
        {QStringLiteral("service request"), item.toLocalFile()},
        [fs, item] {
            const QUrl resolved = FolderURL::resolvedFolder(item, *fs);
            const std::optional<QString> canonical = FolderURL::canonicalExistingFolder(
                FolderURL::standardizedPath(resolved), *fs);
            // A folder that is gone still goes to the funnel, which tells the user so.
            return std::optional<QUrl>(canonical ? QUrl::fromLocalFile(*canonical) : resolved);
        },
        this,
        [this, isLatest = std::move(isLatest)](const std::optional<QUrl> &looked) {
            if (!isLatest()) {
                qCDebug(lcRequests, "A later request came while this one's folder was looked at: dropped");
                return;
            }
            if (!looked) {
                handleFolderNotAnswering();
                return;
            }
            const QUrl &folder = *looked;
            qCInfo(lcRequests, "Service request for %s", qUtf8Printable(logging::privatePath(folder.toLocalFile())));
            m_funnel.openNotePanelForFolder(folder);
        },
        std::optional<QUrl>());
    return std::nullopt;
}

} // namespace quillane
