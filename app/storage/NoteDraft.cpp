#include "app/storage/NoteDraft.h"

#include "Vellumcraft/NoteFieldRules.h"
#include "Vellumcraft/TextUtils.h"
#include "app/storage/SaveFolderMatter.h"
#include "platform/core/PathBound.h"

#include <QRegularExpression>

#include <cstdlib>

namespace quillane {

namespace {

bool blankLine(const std::optional<QString> &s)
{
    return !s || text::trimmedBlanksAndTabs(*s).isEmpty();
}

// No date at all, as the keys the folder picker kept were written before they were dated: the
// writer took it for midnight of 1 January 1970 in the machine's time zone, up to 14 hours either
// side of the epoch. No note is dated then.
bool undatedDraftDate(const QDateTime &date)
{
    constexpr qint64 widestZoneMs = 14 * 3600 * 1000;
    return std::abs(date.toMSecsSinceEpoch()) <= widestZoneMs;
}

} // namespace

bool NoteDraft::isEmpty() const
{
    // A description holding only a line break is something typed, so single-line fields lose
    // blanks and tabs alone.
    return text::trimmedWhitespaceAndNewlines(bodyText).isEmpty() && blankLine(noteDescription)
           && blankLine(telephoneNumber) && blankLine(durationText) && blankLine(attendeesText)
           && blankLine(counterparty);
}

QString NoteDraft::title() const
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
    QString title;
    for (const QString &line : bodyText.split(lineBreak, Qt::SkipEmptyParts)) {
        title = text::trimmedBlanksAndTabs(line);
        if (!title.isEmpty())
            break;
    }
    if (title.isEmpty())
        title = text::trimmedBlanksAndTabs(noteDescription);
    constexpr qsizetype maxLength = 60;
    if (text::graphemeCount(title) > maxLength)
        title = text::graphemePrefix(title, maxLength - 1) + QChar(0x2026);
    return title;
}

QString NoteDraft::matterFolderPath(const QStringList &subfolderNames) const
{
    if (contextMatterPath && !contextMatterPath->isEmpty())
        return *contextMatterPath;
    return SaveFolderMatter::matterFolderPath(contextSavePath, subfolderNames);
}

bool NoteDraft::hasKey(const QString &savePath, const std::optional<QUuid> &noteID) const
{
    return editingNoteID == noteID && text::canonicallyEqual(contextSavePath, savePath);
}

bool NoteDraft::holdsTheSameAs(const NoteDraft &other) const
{
    QJsonObject mine = toJson();
    QJsonObject theirs = other.toJson();
    mine.remove(QStringLiteral("updatedAt"));
    theirs.remove(QStringLiteral("updatedAt"));
    return mine == theirs;
}

QJsonObject NoteDraft::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("contextSavePath"), contextSavePath);
    json::putOptional(o, QStringLiteral("editingNoteID"), editingNoteID, json::uuidToJson);
    o.insert(QStringLiteral("noteTypeID"), json::uuidToJson(noteTypeID));
    o.insert(QStringLiteral("noteDescription"), noteDescription);
    o.insert(QStringLiteral("telephoneNumber"), telephoneNumber);
    o.insert(QStringLiteral("durationText"), durationText);
    o.insert(QStringLiteral("bodyText"), bodyText);
    o.insert(QStringLiteral("customDate"), json::dateToJson(customDate));
    o.insert(QStringLiteral("updatedAt"), json::dateToJson(updatedAt));
    json::putOptional(o, QStringLiteral("attendeesText"), attendeesText);
    json::putOptional(o, QStringLiteral("counterparty"), counterparty);
    json::putOptional(o, QStringLiteral("callDirection"), callDirection, [](CallDirection d) { return d.toJson(); });
    json::putOptional(o, QStringLiteral("outputFormat"), outputFormat, [](OutputFormat f) { return f.toJson(); });
    json::putOptional(o, QStringLiteral("contextMatterPath"), contextMatterPath);
    if (saveFolderUnknown)
        o.insert(QStringLiteral("saveFolderUnknown"), true);
    return o;
}

json::Decoded<NoteDraft> NoteDraft::fromJson(const QJsonValue &value)
{
    using json::DecodingError;
    if (!value.isObject())
        return DecodingError::typeMismatch({}, QStringLiteral("Expected a draft object."));
    const QJsonObject o = value.toObject();
    const auto str = std::function<json::Decoded<QString>(const QJsonValue &)>(json::stringFromJson);
    const auto uuid = std::function<json::Decoded<QUuid>(const QJsonValue &)>(json::uuidFromJson);
    const auto date = std::function<json::Decoded<QDateTime>(const QJsonValue &)>(json::dateFromJson);
    const auto direction = std::function<json::Decoded<CallDirection>(const QJsonValue &)>(CallDirection::fromJson);

    auto path = json::requiredField(o, QStringLiteral("contextSavePath"), str);
    if (!path)
        return path.error();
    // No folder has a longer path, so the panel never wrote one; every use of it (matching keys, the
    // tray's titles and tips) would cost as much as it is long.
    if (!withinPathBound(path.value()))
        return DecodingError::dataCorrupted({QStringLiteral("contextSavePath")},
                                            QStringLiteral("Longer than any path."));
    auto editing = json::optionalField(o, QStringLiteral("editingNoteID"), uuid);
    if (!editing)
        return editing.error();
    auto typeID = json::requiredField(o, QStringLiteral("noteTypeID"), uuid);
    if (!typeID)
        return typeID.error();
    auto description = json::requiredField(o, QStringLiteral("noteDescription"), str);
    if (!description)
        return description.error();
    auto telephone = json::requiredField(o, QStringLiteral("telephoneNumber"), str);
    if (!telephone)
        return telephone.error();
    auto duration = json::requiredField(o, QStringLiteral("durationText"), str);
    if (!duration)
        return duration.error();
    auto body = json::requiredField(o, QStringLiteral("bodyText"), str);
    if (!body)
        return body.error();
    auto customDate = json::requiredField(o, QStringLiteral("customDate"), date);
    if (!customDate)
        return customDate.error();
    auto updatedAt = json::requiredField(o, QStringLiteral("updatedAt"), date);
    if (!updatedAt)
        return updatedAt.error();
    auto attendees = json::optionalField(o, QStringLiteral("attendeesText"), str);
    if (!attendees)
        return attendees.error();
    auto counterparty = json::optionalField(o, QStringLiteral("counterparty"), str);
    if (!counterparty)
        return counterparty.error();
    auto callDirection = json::optionalField(o, QStringLiteral("callDirection"), direction);
    if (!callDirection)
        return callDirection.error();

    // A format this version does not know costs only the format, never the typed text; so does a
    // matter folder that is not a text or longer than any path, which leaves the save folder to say
    // the matter.
    std::optional<OutputFormat> format;
    if (const QJsonValue stored = o.value(QStringLiteral("outputFormat")); stored.isString())
        format = OutputFormat::fromStoredValue(stored.toString());
    std::optional<QString> matterPath;
    if (const QJsonValue stored = o.value(QStringLiteral("contextMatterPath"));
        stored.isString() && withinPathBound(stored.toString()))
        matterPath = stored.toString();

    // Keys the folder picker kept before they were dated are the draft a panel opened then would
    // have written: dated when they were kept. Kept for the folder picked, which no panel had
    // looked into (no note type, the folder its own save folder), the save folder is not known,
    // and the matter's next panel takes them over into the one it finds.
    QDateTime dated = customDate.value();
    bool saveFolderUnknown = o.value(QStringLiteral("saveFolderUnknown")).toBool(false);
    if (undatedDraftDate(dated)) {
        dated = NoteFieldRules::minutePrecision(updatedAt.value());
        if (typeID.value().isNull() && !editing.value() && matterPath == path.value())
            saveFolderUnknown = true;
    }

    return NoteDraft{
        .contextSavePath = path.value(),
        .editingNoteID = editing.value(),
        .noteTypeID = typeID.value(),
        .noteDescription = description.value(),
        .telephoneNumber = telephone.value(),
        .durationText = duration.value(),
        .bodyText = body.value(),
        .customDate = dated,
        .updatedAt = updatedAt.value(),
        .attendeesText = attendees.value(),
        .counterparty = counterparty.value(),
        .callDirection = callDirection.value(),
        .outputFormat = format,
        .contextMatterPath = matterPath,
        .saveFolderUnknown = saveFolderUnknown,
    };
}

} // namespace quillane
