/*
 * Carries a save that is under way through JSON and back, and gives the note's record and its
 * search entry once the files stand. toJson and fromJson must agree on the key names: a key
 * changed in one alone loses its value, or the whole save, on reading. recordedNote works on a
 * copy, so the pending save itself stays without a bookmark, and index depends on whether the
 * indexing part is present.
 */
#include "app/storage/PendingSave.h"

#include "app/storage/NoteSaveRoles.h"
#include "platform/core/Bookmark.h"

namespace quillane {

namespace {

std::optional<QString> optionalString(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    // A missing key gives an undefined value, which is no string, so it reads the same as a number
    // or a null: absent.
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

void putOptional(QJsonObject &o, const QString &key, const std::optional<QString> &value)
{
    if (value)
        o.insert(key, *value);
}

} // namespace

RecentNote PendingSave::recordedNote() const
{
    RecentNote recorded = note;
    recorded.bookmarkData = Bookmark::make(note.fileURL.toLocalFile());
    return recorded;
}

void PendingSave::index(NoteSpotlightIndexing &indexer) const
{
    if (!indexing)
        return;
    indexer.index(note.fileURL, note.noteTypeName, note.matterNumber, note.clientName, indexing->fallbackTitle,
                  note.noteDescription, note.bodyText, indexing->authorName, indexing->firmName, note.createdAt);
}

QJsonObject PendingSave::toJson() const
{
    QJsonObject o{{QStringLiteral("note"), note.toJson()},
                  {QStringLiteral("files"), files.toJson()},
                  {QStringLiteral("staging"), stagingPath}};
    if (amendedURL)
        o.insert(QStringLiteral("amended"), amendedURL->toLocalFile());
    if (indexing) {
        QJsonObject index{{QStringLiteral("fallbackTitle"), indexing->fallbackTitle}};
        putOptional(index, QStringLiteral("authorName"), indexing->authorName);
        putOptional(index, QStringLiteral("firmName"), indexing->firmName);
        o.insert(QStringLiteral("index"), index);
    }
    return o;
}

std::optional<PendingSave> PendingSave::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    auto note = RecentNote::fromJson(o.value(QStringLiteral("note")));
    std::optional<NoteFilesStamp> files = NoteFilesStamp::fromJson(o.value(QStringLiteral("files")));
    // Only these two are required; a part below that is missing or malformed falls back to its
    // default instead of failing the whole.
    if (!note || !files)
        return std::nullopt;
    PendingSave pending{.note = std::move(note).value(), .files = std::move(*files)};
    // An amended note's path: absolute, as the saver names files.
    if (const auto amended = optionalString(o, QStringLiteral("amended")); amended && amended->startsWith(u'/'))
        pending.amendedURL = QUrl::fromLocalFile(*amended);
    pending.stagingPath = optionalString(o, QStringLiteral("staging")).value_or(QString());
    // An empty object still turns indexing on, with an empty fallback title and no names; anything
    // but an object leaves it off, and index() then does nothing.
    if (const QJsonValue index = o.value(QStringLiteral("index")); index.isObject()) {
        const QJsonObject i = index.toObject();
        pending.indexing = Indexing{optionalString(i, QStringLiteral("fallbackTitle")).value_or(QString()),
                                    optionalString(i, QStringLiteral("authorName")),
                                    optionalString(i, QStringLiteral("firmName"))};
    }
    return pending;
}

} // namespace quillane
