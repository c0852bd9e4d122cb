/*
 * Turns a saved note's record into JSON and back, and works out which matter folder and which menu
 * texts belong to it. The folder questions all start from savedForMatterFolder, which believes the
 * recorded folder only while it fits where the file is; matterFolder then falls back to the file's
 * own folder, while withMatterFolder asks the configuration and marks its copy so that the answer
 * is not doubted again. The labels build on matterFolder, so a list meant to show matter names
 * should pass through withMatterFolders first. fromJson stops at the first member that fails and
 * returns that error.
 */
#include "app/storage/RecentNote.h"

#include "Vellumcraft/TextUtils.h"
#include "app/storage/SaveFolderMatter.h"
#include "platform/core/PathBound.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace quillane {

namespace {

// A function from a JSON value to a T or a decoding error, the form in which fromJson hands its
// readers to requiredField and optionalField.
template <typename T>
using Reader = std::function<json::Decoded<T>(const QJsonValue &)>;

// Works on the path's text alone, so it also answers for a file that is gone:
// "/m/Smith/Correspondence/a.pdf" gives "/m/Smith/Correspondence".
QString holdingFolder(const QUrl &fileURL)
{
    return QFileInfo(fileURL.path()).dir().path();
}

// The matter folder of a note that names none (an earlier version's record) or has left the one it
// names. A matter's own subfolder ("Correspondence") gives its parent whatever the parent is called,
// as a draft's save folder does: the resolver's walk can't tell a matter whose name reads as none
// ("Practice Management"). Any other folder is resolved as a note started there would be: a folder
// of the matter's own ("Misc") is no matter, and the walk up finds the one above it.
QString matterFolderOfHoldingFolder(const QString &folder, const MatterContextResolver::Configuration &configuration)
{
    const QString parent = SaveFolderMatter::matterFolderPath(folder, configuration.subfolderList());
    // Getting the same folder back is taken to mean that it is none of the configured subfolders,
    // and only then is the resolver asked.
    if (parent != folder)
        return parent;
    return MatterContextResolver(configuration).findMatterFolder(folder);
}

} // namespace

QString joinedMatterNumberAndClient(const std::optional<QString> &matterNumber,
                                    const std::optional<QString> &clientName)
{
    QStringList parts;
    for (const auto &part : {matterNumber, clientName}) {
        if (!part)
            continue;
        const QString trimmed = text::trimmedBlanksAndTabs(*part);
        // Tested after trimming, so a text of blanks counts as absent and leaves no stray space: "
        // " and "SMITH John" give "SMITH John".
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts.join(QLatin1Char(' '));
}

std::optional<QString> RecentNote::savedForMatterFolder() const
{
    // A file moved to another matter has left the folder it was saved for; and a record naming a folder
    // the save could not have given (one further up, "/" among them) is not believed.
    if (matterFolderPath && SaveFolderMatter::admits(holdingFolder(fileURL), *matterFolderPath))
        return QDir::cleanPath(*matterFolderPath);
    // Reached both when no folder is recorded and when the recorded one is not admitted; the
    // callers treat the two alike.
    return std::nullopt;
}

QString RecentNote::matterFolder() const
{
    // Must come before savedForMatterFolder, which would refuse a folder found further up. For a
    // file in "/m/Smith/Misc/2024" with "/m/Smith" found, only "/m/Smith/Misc/2024" and
    // "/m/Smith/Misc" would be admitted, and the note would be labelled "2024".
    if (matterFolderFound && matterFolderPath)
        return *matterFolderPath;
    return savedForMatterFolder().value_or(holdingFolder(fileURL));
}

RecentNote RecentNote::withMatterFolder(const MatterContextResolver::Configuration &configuration) const
{
    RecentNote named = *this;
    // Judged afresh even when this note already carries a found folder: one that is not admitted
    // is dropped and looked for again under the given configuration, while an admitted one is kept
    // whatever the configuration says.
    named.matterFolderPath = savedForMatterFolder();
    if (!named.matterFolderPath)
        named.matterFolderPath = matterFolderOfHoldingFolder(holdingFolder(fileURL), configuration);
    // The defaulted comparison counts this flag, so the copy is unequal to an unmarked record even
    // when both name the same folder.
    named.matterFolderFound = true;
    return named;
}

QList<RecentNote> RecentNote::withMatterFolders(const QList<RecentNote> &notes,
                                                const MatterContextResolver::Configuration &configuration)
{
    QList<RecentNote> named;
    named.reserve(notes.size());
    for (const RecentNote &note : notes)
        named.append(note.withMatterFolder(configuration));
    return named;
}

QString RecentNote::matterLabel() const
{
    const QString joined = joinedMatterNumberAndClient(matterNumber, clientName);
    if (!joined.isEmpty())
        return joined;
    // The last part of the path: "/m/013456 Smith" gives "013456 Smith". The root folder has no
    // name, so it gives an empty label.
    return QDir(matterFolder()).dirName();
}

QString RecentNote::menuTitle(LayoutConstants::TimeFormat timeFormat) const
{
    // These two go in whatever they hold, even empty; the description and the duration below are
    // added only when there is something to show.
    QStringList parts{matterLabel(), noteTypeName};
    if (noteDescription) {
        const QString description = text::trimmedBlanksAndTabs(*noteDescription);
        if (!description.isEmpty())
            parts.append(description);
    }
    // A duration of zero is left out as an absent one is, so no "0 min" appears.
    if (durationMinutes && *durationMinutes > 0)
        parts.append(tr("%1 min").arg(*durationMinutes));
    parts.append(LayoutConstants::formatRegionalDayAndTime(createdAt, timeFormat));
    // With a description of blanks and 12 minutes, the parts are matter, type, "12 min" and the
    // date, with no empty place between two dashes.
    return parts.join(QStringLiteral(" \u2014 "));
}

QString RecentNote::dateText(LayoutConstants::TimeFormat timeFormat) const
{
    return LayoutConstants::formatRegionalDateTime(createdAt, timeFormat);
}

QJsonObject RecentNote::toJson() const
{
    // The members put in with a plain insert are the ones fromJson requires, so they are written
    // even when empty; making one of them optional means changing both methods.
    QJsonObject o;
    o.insert(QStringLiteral("id"), json::uuidToJson(id));
    o.insert(QStringLiteral("fileURL"), json::urlToJson(fileURL));
    json::putOptional(o, QStringLiteral("matterNumber"), matterNumber);
    json::putOptional(o, QStringLiteral("clientName"), clientName);
    o.insert(QStringLiteral("noteTypeName"), noteTypeName);
    json::putOptional(o, QStringLiteral("noteDescription"), noteDescription);
    json::putOptional(o, QStringLiteral("telephoneNumber"), telephoneNumber);
    json::putOptional(o, QStringLiteral("durationMinutes"), durationMinutes, [](int m) { return QJsonValue(m); });
    o.insert(QStringLiteral("bodyText"), bodyText);
    o.insert(QStringLiteral("outputFormat"), outputFormat);
    o.insert(QStringLiteral("createdAt"), json::dateToJson(createdAt));
    json::putOptional(o, QStringLiteral("bookmarkData"), bookmarkData, json::dataToJson);
    json::putOptional(o, QStringLiteral("noteTypeID"), noteTypeID, json::uuidToJson);
    json::putOptional(o, QStringLiteral("attendees"), attendees,
                      [](const QStringList &l) { return QJsonArray::fromStringList(l); });
    json::putOptional(o, QStringLiteral("counterparty"), counterparty);
    json::putOptional(o, QStringLiteral("callDirection"), callDirection, [](CallDirection d) { return d.toJson(); });
    json::putOptional(o, QStringLiteral("typedDurationMinutes"), typedDurationMinutes,
                      [](int m) { return QJsonValue(m); });
    // matterFolderFound is not written, so a folder that withMatterFolder found is, once read
    // back, judged by savedForMatterFolder like one named by a save.
    json::putOptional(o, QStringLiteral("matterFolderPath"), matterFolderPath);
    return o;
}

bool RecentNote::isLocalFileURL(const QUrl &url)
{
    const QString host = url.host();
    const QString path = url.path();
    return url.scheme() == QStringLiteral("file") && (host.isEmpty() || host == QStringLiteral("localhost"))
           && path.startsWith(u'/') && !path.contains(QChar(0));
}

json::Decoded<RecentNote> RecentNote::fromJson(const QJsonValue &value)
{
    using json::DecodingError;
    if (!value.isObject())
        return DecodingError::typeMismatch({}, QStringLiteral("Expected a recent note object."));
    const QJsonObject o = value.toObject();
    const Reader<QString> str = json::stringFromJson;
    const Reader<QUuid> uuid = json::uuidFromJson;

    auto id = json::requiredField(o, QStringLiteral("id"), uuid);
    if (!id)
        return id.error();
    // No file has a longer path, so no save recorded one; and every use of it (the tray's titles,
    // the matter's folder) would cost as much as it is long. Judged before the URL is parsed: each of
    // a path's bytes is at most three characters of its URL.
    const auto longerThanAnyPath = [](const QString &key) {
        return DecodingError::dataCorrupted({key}, QStringLiteral("Longer than any path."));
    };
    constexpr qsizetype maxURLLength = 3 * maxPathBytes + 32;
    // A missing or mistyped URL passes this test and is left to requiredField below, which reports
    // it.
    if (const QJsonValue url = o.value(QStringLiteral("fileURL"));
        url.isString() && url.toString().size() > maxURLLength)
        return longerThanAnyPath(QStringLiteral("fileURL"));
    auto fileURL = json::requiredField(o, QStringLiteral("fileURL"), Reader<QUrl>(json::urlFromJson));
    if (!fileURL)
        return fileURL.error();
    if (!isLocalFileURL(fileURL.value()))
        return DecodingError::dataCorrupted({QStringLiteral("fileURL")},
                                            QStringLiteral("Expected the URL of a file on this computer."));
    // Still needed after the test of the URL's length: a path of plain letters takes one character
    // a byte, so one nearly three times too long would have passed that test.
    if (!withinPathBound(fileURL.value().path()))
        return longerThanAnyPath(QStringLiteral("fileURL"));
    // For the optional members, the outer result fails only on a value that cannot be read; an
    // absent member succeeds and holds an empty optional, which is passed on as it is below.
    auto matterNumber = json::optionalField(o, QStringLiteral("matterNumber"), str);
    if (!matterNumber)
        return matterNumber.error();
    auto clientName = json::optionalField(o, QStringLiteral("clientName"), str);
    if (!clientName)
        return clientName.error();
    auto noteTypeName = json::requiredField(o, QStringLiteral("noteTypeName"), str);
    if (!noteTypeName)
        return noteTypeName.error();
    auto noteDescription = json::optionalField(o, QStringLiteral("noteDescription"), str);
    if (!noteDescription)
        return noteDescription.error();
    auto telephoneNumber = json::optionalField(o, QStringLiteral("telephoneNumber"), str);
    if (!telephoneNumber)
        return telephoneNumber.error();
    auto duration = json::optionalField(o, QStringLiteral("durationMinutes"), Reader<int>(json::intFromJson));
    if (!duration)
        return duration.error();
    auto bodyText = json::requiredField(o, QStringLiteral("bodyText"), str);
    if (!bodyText)
        return bodyText.error();
    auto outputFormat = json::requiredField(o, QStringLiteral("outputFormat"), str);
    if (!outputFormat)
        return outputFormat.error();
    auto createdAt = json::requiredField(o, QStringLiteral("createdAt"), Reader<QDateTime>(json::dateFromJson));
    if (!createdAt)
        return createdAt.error();
    auto bookmark = json::optionalField(o, QStringLiteral("bookmarkData"), Reader<QByteArray>(json::dataFromJson));
    if (!bookmark)
        return bookmark.error();
    auto noteTypeID = json::optionalField(o, QStringLiteral("noteTypeID"), uuid);
    if (!noteTypeID)
        return noteTypeID.error();
    auto attendees = json::optionalField(o, QStringLiteral("attendees"), Reader<QStringList>(json::stringListFromJson));
    if (!attendees)
        return attendees.error();
    auto counterparty = json::optionalField(o, QStringLiteral("counterparty"), str);
    if (!counterparty)
        return counterparty.error();
    auto direction = json::optionalField(o, QStringLiteral("callDirection"),
                                         Reader<CallDirection>(CallDirection::fromJson));
    if (!direction)
        return direction.error();
    auto typedDuration = json::optionalField(o, QStringLiteral("typedDurationMinutes"), Reader<int>(json::intFromJson));
    if (!typedDuration)
        return typedDuration.error();
    auto matterFolder = json::optionalField(o, QStringLiteral("matterFolderPath"), str);
    if (!matterFolder)
        return matterFolder.error();
    // Costs only the matter folder, which the note's own folder then says.
    std::optional<QString> savedFor = matterFolder.value();
    if (savedFor && !withinPathBound(*savedFor))
        savedFor.reset();

    // matterFolderFound keeps its default of false, so the folder read here is checked against the
    // file's place until withMatterFolder has marked a copy.
    return RecentNote{
        .id = id.value(),
        .fileURL = fileURL.value(),
        .matterNumber = matterNumber.value(),
        .clientName = clientName.value(),
        .noteTypeName = noteTypeName.value(),
        .noteDescription = noteDescription.value(),
        .telephoneNumber = telephoneNumber.value(),
        .durationMinutes = duration.value(),
        .bodyText = bodyText.value(),
        .outputFormat = outputFormat.value(),
        .createdAt = createdAt.value(),
        .bookmarkData = bookmark.value(),
        .noteTypeID = noteTypeID.value(),
        .attendees = attendees.value(),
        .counterparty = counterparty.value(),
        .callDirection = direction.value(),
        .typedDurationMinutes = typedDuration.value(),
        .matterFolderPath = savedFor,
    };
}

} // namespace quillane
