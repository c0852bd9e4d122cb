#pragma once

#include "Vellumcraft/NewFileType.h"
#include "app/requests/NoteRequest.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace quillane {

class Clock;
class FileSystem;
class NotePanelFunnel;
class RequestDeduplicator;

// Turns the requests of the outside channels (the URL scheme, the file-manager helper, the service
// entry) into a note panel or an empty file: repeated requests are dropped by identifier, folders are
// checked and resolved (links too), and each request is logged with its path kept private.
// Main thread only.
class RequestRouter : public QObject
{
    Q_OBJECT
public:
    // Whether the New File menu is on and the kind is among the enabled file types, read at the moment
    // of the request (the helper may offer a kind that was turned off since it last looked).
    using FileKindEnabled = std::function<bool(NewFileType kind)>;

    RequestRouter(NotePanelFunnel &funnel, RequestDeduplicator &deduplicator, FileKindEnabled fileKindEnabled,
                  const Clock &clock, FileSystem &fs, QObject *parent = nullptr);

    // A folder that the URL handler has already checked, with the link's request identifier if any.
    void handleNewNoteURLRequest(const QUrl &folder, const std::optional<QUuid> &requestID);
    // A fresh request of the helper, from its notification or from a link naming it.
    void handleExtensionRequest(const NoteRequest &request);
    // A request the helper announced: dropped when a request for a panel came on any road since the
    // user made it (a link naming it has taken its own turn, and comes to handleExtensionRequest).
    void handleAnnouncedRequest(const NoteRequest &request);
    // A link that named a matter number no folder has: the user is told.
    void handleUnknownMatter(const QString &matterNumber);
    // A link or the file manager named a folder whose name holds a line break or another control
    // character: the user is told why no note starts.
    void handleFolderNameRefused();
    // A request could not be looked into while folders that stopped answering hold every thread it
    // could have had: the user is told so, not that the folder is gone.
    void handleFolderNotAnswering();
    void createNewFile(NewFileType kind, const QUrl &folder);
    // A request that looks at its folder before it comes here takes its turn from the funnel as it
    // comes (NotePanelFunnel::takeTurn): false once a later request came on any road.
    std::function<bool()> takeTurn();

    // The service entry ("New File Note" from the file manager or "Open With"): the first local file
    // or folder among `items` starts a note for its folder on the next turn of the event loop. Gives
    // the error text for the caller when there is none.
    std::optional<QString> createFileNoteFromService(const QList<QUrl> &items);

private:
    NotePanelFunnel &m_funnel;
    RequestDeduplicator &m_deduplicator;
    FileKindEnabled m_fileKindEnabled;
    const Clock &m_clock;
    FileSystem &m_fs;
};

} // namespace quillane
