/*
 * Turns a file-manager request into JSON and back, and reads or removes the one pending request in
 * a preference store. Decoding stops at the first field that fails and hands on its error. The
 * functions that remove do their test and the removal inside one `update` callback, on the same
 * map, so the value tested is the value removed. `pendingRequest` and `takePendingRequest` share
 * one test and differ in whether the request stays stored.
 */
#include "app/requests/NoteRequest.h"

#include "app/requests/FolderURL.h"
#include "platform/core/PreferenceStore.h"

namespace quillane {

namespace {

const QString kFolderPath = QStringLiteral("folderPath");
const QString kTimestamp = QStringLiteral("timestamp");
const QString kRequestID = QStringLiteral("requestID");
const QString kNewFileKind = QStringLiteral("newFileKind");

// Used as the field reader for the folder path, so an unacceptable path fails the decoding just as
// a value that isn't a string does.
json::Decoded<QString> folderPathFromJson(const QJsonValue &value)
{
    json::Decoded<QString> path = json::stringFromJson(value);
    if (!path)
        return path;
    if (!FolderURL::isAcceptableFolderPath(path.value()))
        return json::DecodingError::dataCorrupted({}, QStringLiteral("Not an absolute folder path."));
    return path;
}

// A value under the key that isn't a byte array counts as absent. `takePendingData` therefore
// leaves it stored, while `clearPendingRequest` removes it when given no data.
std::optional<QByteArray> storedData(const PreferenceMap &values)
{
    const auto it = values.constFind(NoteRequest::pendingKey());
    if (it == values.constEnd())
        return std::nullopt;
    if (const QByteArray *data = std::get_if<QByteArray>(&*it))
        return *data;
    return std::nullopt;
}

// Absent, undecodable, differently identified and stale requests all give nothing, so the caller
// can't tell these cases apart.
std::optional<NoteRequest> matchingRequest(const std::optional<QByteArray> &data, const QUuid &requestID,
                                           const QDateTime &now)
{
    if (!data)
        return std::nullopt;
    json::Decoded<NoteRequest> request = NoteRequest::decode(*data);
    if (!request || request.value().requestID != requestID || !request.value().isFresh(now))
        return std::nullopt;
    return std::move(request).value();
}

} // namespace

QString NoteRequest::pendingKey()
{
    return QStringLiteral("pendingNoteRequest");
}

QJsonObject NoteRequest::toJson() const
{
    QJsonObject object;
    object.insert(kFolderPath, folderPath);
    object.insert(kTimestamp, json::dateToJson(timestamp));
    object.insert(kRequestID, json::uuidToJson(requestID));
    json::putOptional(object, kNewFileKind, newFileKind, [](NewFileType t) { return t.toJson(); });
    return object;
}

QByteArray NoteRequest::encoded() const
{
    return json::encode(toJson());
}

json::Decoded<NoteRequest> NoteRequest::fromJson(const QJsonValue &value)
{
    json::Decoded<QJsonObject> object = json::objectFromJson(value);
    if (!object)
        return object.error();
    const QJsonObject &o = object.value();

    auto path = json::requiredField<QString>(o, kFolderPath, folderPathFromJson);
    if (!path)
        return path.error();
    auto timestamp = json::requiredField<QDateTime>(o, kTimestamp, json::dateFromJson);
    if (!timestamp)
        return timestamp.error();
    auto id = json::requiredField<QUuid>(o, kRequestID, json::uuidFromJson);
    if (!id)
        return id.error();
    // This tests the decoding, not the presence: without a kind the result is a success holding an
    // empty optional, and a kind that can't be read fails the whole request.
    auto kind = json::optionalField<NewFileType>(o, kNewFileKind, NewFileType::fromJson);
    if (!kind)
        return kind.error();

    // The values follow the order in which the members are declared; reordering those means
    // reordering these.
    return NoteRequest{path.value(), timestamp.value(), id.value(), kind.value()};
}

json::Decoded<NoteRequest> NoteRequest::decode(const QByteArray &data)
{
    json::Decoded<QJsonValue> value = json::parse(data);
    if (!value)
        return value.error();
    return fromJson(value.value());
}

bool NoteRequest::isFresh(const QDateTime &now) const
{
    // `msecsTo` gives 0 when either date is invalid, which would pass below as a request made just
    // now.
    if (!timestamp.isValid() || !now.isValid())
        return false;
    // Positive for a request made in the past. One 30000 ms old is still fresh and one 30001 ms
    // old is not; one dated 20 seconds ahead gives -20000 and is fresh too.
    const qint64 ageMs = timestamp.msecsTo(now);
    const qint64 limitMs = qint64(maxAgeSeconds * 1000);
    return ageMs <= limitMs && ageMs >= -limitMs;
}

void NoteRequest::clearPendingRequest(const std::optional<QByteArray> &dataRead, PreferenceStore *suite)
{
    if (!suite)
        return;
    suite->update([&](PreferenceMap &values) {
        // The bytes are read again here, as the store may have changed since the caller's own
        // read.
        if (storedData(values) == dataRead)
            values.remove(pendingKey());
    });
}

std::optional<QByteArray> NoteRequest::takePendingData(PreferenceStore *suite)
{
    if (!suite)
        return std::nullopt;
    std::optional<QByteArray> taken;
    const bool written = suite->update([&](PreferenceMap &values) {
        taken = storedData(values);
        if (taken)
            values.remove(pendingKey());
    });
    // What could not be removed must not be served, or every later look would serve it again.
    if (!written)
        return std::nullopt;
    return taken;
}

std::optional<NoteRequest> NoteRequest::pendingRequest(PreferenceStore *suite, const std::optional<QUuid> &requestID,
                                                       const QDateTime &now)
{
    // Without an identifier nothing is served, rather than whatever request happens to be stored.
    if (!requestID || !suite)
        return std::nullopt;
    return matchingRequest(suite->data(pendingKey()), *requestID, now);
}

std::optional<NoteRequest> NoteRequest::takePendingRequest(PreferenceStore *suite, const QUuid &requestID,
                                                           const QDateTime &now)
{
    if (!suite)
        return std::nullopt;
    std::optional<NoteRequest> taken;
    // A request that fails the test is left in place: it may be a newer one, with another
    // identifier, that its own notification has yet to ask for.
    const bool written = suite->update([&](PreferenceMap &values) {
        taken = matchingRequest(storedData(values), requestID, now);
        if (taken)
            values.remove(pendingKey());
    });
    // A request that could not be removed would be served again by the next notification.
    if (!written)
        return std::nullopt;
    return taken;
}

} // namespace quillane
