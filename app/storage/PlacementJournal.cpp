/*
 * Writes a save's journal as compact JSON and reads it back. Each list goes out as two arrays, the
 * names and the files' stamps, matched by position, and fromJson refuses a journal in which the
 * two do not line up. signedBytes runs the same writer without the digest, so a change to what
 * toJson writes also changes the bytes that the digest of an existing journal is compared against.
 */
#include "app/storage/PlacementJournal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillane {

namespace {

const QString placementsKey = QStringLiteral("placements");
const QString placedFilesKey = QStringLiteral("placedFiles");
const QString replacedKey = QStringLiteral("replaced");
const QString replacedFilesKey = QStringLiteral("replacedFiles");
const QString stagedKey = QStringLiteral("staged");
const QString finalKey = QStringLiteral("final");
const QString digestKey = QStringLiteral("digest");

// The stamps of a list of files, or nothing when they are not there, one for each of `count`.
std::optional<QList<NoteFilesStamp::File>> filesFrom(const QJsonValue &value, qsizetype count)
{
    // toJson leaves the stamps out when a list is empty, so none are looked for here.
    if (count == 0)
        return QList<NoteFilesStamp::File>();
    const auto stamp = NoteFilesStamp::fromJson(value);
    // fromJson indexes the stamps by position, so two placements with one stamp, or with three,
    // must fail here.
    if (!stamp || stamp->files().size() != count)
        return std::nullopt;
    return stamp->files();
}

} // namespace

QByteArray PlacementJournal::toJson() const
{
    QJsonArray placementArray;
    QList<NoteFilesStamp::File> placedFiles;
    for (const Placement &p : placements) {
        placementArray.append(QJsonObject{{stagedKey, p.stagedName}, {finalKey, p.finalName}});
        placedFiles.append(p.file);
    }
    QJsonArray replacedArray;
    QList<NoteFilesStamp::File> replacedFiles;
    for (const Replaced &r : replaced) {
        replacedArray.append(r.path);
        replacedFiles.append(r.file);
    }
    QJsonObject root{{placementsKey, placementArray}, {replacedKey, replacedArray}};
    if (!placedFiles.isEmpty())
        root.insert(placedFilesKey, NoteFilesStamp(placedFiles).toJson());
    if (!replacedFiles.isEmpty())
        root.insert(replacedFilesKey, NoteFilesStamp(replacedFiles).toJson());
    if (!digest.isEmpty())
        root.insert(digestKey, QString::fromLatin1(digest));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool PlacementJournal::isPlainName(const QString &name)
{
    // Only the whole names "." and ".." are refused: "..a" and "a..b" pass, "a/b" does not.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
           && name != QLatin1String("..");
}

QByteArray PlacementJournal::signedBytes() const
{
    PlacementJournal withoutDigest = *this;
    // toJson leaves out an empty digest, so the bytes are the same whether or not the digest has
    // been set yet.
    withoutDigest.digest.clear();
    return withoutDigest.toJson();
}

std::optional<PlacementJournal> PlacementJournal::fromJson(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonArray placementArray = root.value(placementsKey).toArray();
    const QJsonArray replacedArray = root.value(replacedKey).toArray();
    const auto placedFiles = filesFrom(root.value(placedFilesKey), placementArray.size());
    const auto replacedFiles = filesFrom(root.value(replacedFilesKey), replacedArray.size());
    if (!placedFiles || !replacedFiles)
        return std::nullopt;

    PlacementJournal journal;
    for (qsizetype i = 0; i < placementArray.size(); ++i) {
        const QJsonObject o = placementArray.at(i).toObject();
        const QString staged = o.value(stagedKey).toString();
        const QString finalName = o.value(finalKey).toString();
        // A missing or mistyped name comes out of toString as empty text, which isPlainName
        // refuses too.
        if (!isPlainName(staged) || !isPlainName(finalName))
            return std::nullopt;
        journal.placements.append({staged, finalName, placedFiles->at(i)});
    }
    for (qsizetype i = 0; i < replacedArray.size(); ++i) {
        const QString path = replacedArray.at(i).toString();
        // A replaced file is given by a path, so separators are allowed and only an empty text is
        // refused.
        if (path.isEmpty())
            return std::nullopt;
        journal.replaced.append({path, replacedFiles->at(i)});
    }
    // Taken over as read and not compared with signedBytes here; a journal without one gets an
    // empty digest.
    journal.digest = root.value(digestKey).toString().toLatin1();
    return journal;
}

} // namespace quillane
