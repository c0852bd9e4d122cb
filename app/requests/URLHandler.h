#pragma once

#include "app/requests/NoteRequest.h"
#include "app/settings/ParsingPattern.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace quillane {

class Clock;
class FileSystem;
class PreferenceStore;
class RequestRouter;

// Serves the links of the "quillane" scheme:
//   quillane://new?matter=013456            a note for the one matter folder with that number
//   quillane://new-note?path=/abs/folder     a note for a folder inside the granted matters folder
//   quillane://new-note?requestID=<uuid>     the file-manager helper's pending request (also "new-file")
// A link can name any folder, so a folder given by path is taken only inside the matters folder the
// user granted, and a helper request only while it is pending and fresh. A matter link that finds
// no single matter folder is told to the user, as is a folder link refused for a line break or
// another control character in its folder's name, and a link that can't be looked into while
// folders that stopped answering hold every thread it could have had; every other link is
// rejected without a word.
// Main thread, except the matter search of a matter link.
class URLHandler : public QObject
{
    Q_OBJECT
public:
    struct Outcome
    {
        enum class Kind { extensionRequest, newNote, rejected, unknownMatter, folderNameRefused, folderNotAnswering };
        Kind kind = Kind::rejected;
        QUrl folder;                    // newNote
        std::optional<QUuid> requestID; // extensionRequest (always), newNote (when the link had one)

        static Outcome extensionRequest(const QUuid &id) { return {Kind::extensionRequest, {}, id}; }
        static Outcome newNote(const QUrl &folder, const std::optional<QUuid> &id)
        {
            return {Kind::newNote, folder, id};
        }
        static Outcome rejected() { return {}; }
        static Outcome unknownMatter() { return {Kind::unknownMatter, {}, std::nullopt}; }
        static Outcome folderNameRefused() { return {Kind::folderNameRefused, {}, std::nullopt}; }
        // The link could not be looked into while folders that stopped answering hold every thread
        // it could have had.
        static Outcome folderNotAnswering() { return {Kind::folderNotAnswering, {}, std::nullopt}; }
        bool operator==(const Outcome &) const = default;
    };

    using NewNoteAction = std::function<void(const QUrl &folder, const std::optional<QUuid> &requestID)>;
    using ExtensionRequestAction = std::function<void(const NoteRequest &request)>;
    // Given the matter number the link named, trimmed.
    using UnknownMatterAction = std::function<void(const QString &matterNumber)>;
    using FolderNameRefusedAction = std::function<void()>;
    using FolderNotAnsweringAction = std::function<void()>;

    // `mattersFolderPath` and `parsingPattern` are read on the main thread each time a link needs
    // them; an empty path means no matters folder was granted.
    URLHandler(PreferenceStore *sharedDefaults, std::function<QString()> mattersFolderPath,
               std::function<ParsingPattern::PatternType()> parsingPattern, const Clock &clock, FileSystem &fs,
               QObject *parent = nullptr);

    // The shared instance, reading the matters folder and the profile from the shared settings.
    static URLHandler &shared();

    // Keeps the actions for the life of the handler.
    void configure(NewNoteAction onNewNoteRequest, ExtensionRequestAction onExtensionRequest,
                   UnknownMatterAction onUnknownMatter = {}, FolderNameRefusedAction onFolderNameRefused = {},
                   FolderNotAnsweringAction onFolderNotAnswering = {});
    // The application's: every link the handler accepts goes to the router, while it lives, and a link
    // looked into off the main thread takes its turn among the requests for a panel on every road.
    void configure(RequestRouter &router);

    // A link as another program handed it over (a second launch, the desktop's scheme handler).
    // A matter link, and a folder link, is looked into off the main thread and dispatched when that
    // is done, unless another link, or with the router another request on any road, has come since;
    // everything else is dispatched before this returns.
    void handle(const QString &urlText);

    // The link as a URL when it is well formed: strictly valid (no stray "%"), and with its scheme
    // and host written exactly as they compare (URLs are otherwise read case-blind).
    static std::optional<QUrl> parse(const QString &urlText);

    Outcome classify(const QString &urlText);
    Outcome classify(const QUrl &url);
    void dispatch(const Outcome &outcome, const QUrl &url);

    // The matter link's decision; reads only its arguments and the file system, on any thread.
    static Outcome resolveMatterLink(const QUrl &url, const QString &mattersFolderPath,
                                     ParsingPattern::PatternType patternType, FileSystem &fs);

    // The decision on a folder link ("new-note" or "new-file") and the pending request it names, if
    // any; reads only its arguments and the file system, on any thread.
    static Outcome resolveFolderLink(const QUrl &url, const std::optional<NoteRequest> &pending,
                                     const QString &mattersFolderPath, FileSystem &fs);

    // The first "requestID" item read as a UUID (either case).
    static std::optional<QUuid> requestID(const QUrl &url);
    // The pending helper request with that identifier, while it is fresh; it stays stored.
    std::optional<NoteRequest> pendingRequest(const std::optional<QUuid> &requestID) const;
    // Whether the folder lies inside the matters folder at `mattersFolderPath` (links resolved); on
    // any thread.
    static bool isInsideMattersFolder(const QUrl &folder, const QString &mattersFolderPath, FileSystem &fs);

private:
    // The granted matters folder as the settings say now; empty when none is granted.
    QString mattersFolderPath() const;

    PreferenceStore *m_sharedDefaults;
    std::function<QString()> m_mattersFolderPath;
    std::function<ParsingPattern::PatternType()> m_parsingPattern;
    const Clock &m_clock;
    FileSystem &m_fs;
    NewNoteAction m_onNewNoteRequest;
    ExtensionRequestAction m_onExtensionRequest;
    UnknownMatterAction m_onUnknownMatter;
    quint64 m_latestLink = 0;
    // The router's turns (RequestRouter::takeTurn), once configured with it.
    std::function<std::function<bool()>()> m_takeTurn;
    FolderNameRefusedAction m_onFolderNameRefused;
    FolderNotAnsweringAction m_onFolderNotAnswering;
};

} // namespace quillane
