#pragma once

#include "Vellumcraft/JsonCoding.h"
#include "Vellumcraft/NewFileType.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillane {

class PreferenceStore;

// One request of the file-manager helper, left in the app group under "pendingNoteRequest" as the
// UTF-8 bytes of a JSON object ("folderPath", "timestamp" in seconds since 2001, "requestID",
// optional "newFileKind"). Without a kind it asks for a note in the folder, with one for an empty
// file of that kind.
struct NoteRequest
{
    QString folderPath;
    QDateTime timestamp;
    QUuid requestID;
    std::optional<NewFileType> newFileKind;

    // The app-group key that holds the one pending request.
    static QString pendingKey();
    // How far the request's wall-clock timestamp may lie from now, either way, for it to be served.
    static constexpr double maxAgeSeconds = 30.0;

    QJsonObject toJson() const;
    // The stored form: compact JSON, the identifier upper-case, the kind only when present.
    QByteArray encoded() const;
    // Reads a stored request. Anything of the wrong shape fails as a whole: a missing or mistyped
    // member, an identifier that is not a UUID, an unknown kind, a timestamp that is no date, and a
    // folder path that is not absolute or holds control characters (any program of the user can
    // write the app group, so a path that can't be a folder the helper saw is refused here).
    static json::Decoded<NoteRequest> fromJson(const QJsonValue &value);
    static json::Decoded<NoteRequest> decode(const QByteArray &data);

    // At most 30 seconds old and at most 30 seconds ahead of `now` (a clock set back must not keep
    // a request alive).
    bool isFresh(const QDateTime &now) const;

    // Removes the pending request when the store still holds exactly `dataRead` (both absent counts
    // as equal), as one step under the app-group lock; a newer request written meanwhile stays.
    // Nothing happens without a store.
    static void clearPendingRequest(const std::optional<QByteArray> &dataRead, PreferenceStore *suite);

    // Reads and removes the stored bytes as one step: whatever was read is gone, and nothing written
    // after it is lost.
    static std::optional<QByteArray> takePendingData(PreferenceStore *suite);

    // The pending request when it decodes, carries `requestID` and is fresh at `now`; it stays stored.
    static std::optional<NoteRequest> pendingRequest(PreferenceStore *suite, const std::optional<QUuid> &requestID,
                                                     const QDateTime &now);
    // The same test, and when it passes the request is removed in the same step, so it is served once.
    static std::optional<NoteRequest> takePendingRequest(PreferenceStore *suite, const QUuid &requestID,
                                                         const QDateTime &now);

    bool operator==(const NoteRequest &other) const = default;
};

} // namespace quillane
