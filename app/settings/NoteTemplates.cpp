/*
 * Keeps to one rule over a map from note-type id to starting text: blank text means no template.
 * withTemplate() removes the entry rather than store a blank, and lookup() treats a blank one as
 * absent, which matters because fromJson() accepts any string, blank ones included. No state is
 * held here.
 */
#include "app/settings/NoteTemplates.h"

#include "Vellumcraft/TextUtils.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNoteTemplates, "com.quillane.NoteTemplates")

namespace quillane {

std::optional<QString> NoteTemplates::lookup(const NoteTemplateMap &templates, const QUuid &noteTypeID)
{
    const auto it = templates.constFind(noteTypeID);
    if (it == templates.constEnd() || text::isBlank(*it))
        return std::nullopt;
    return *it;
}

NoteTemplateMap NoteTemplates::withTemplate(NoteTemplateMap templates, const QString &text, const QUuid &noteTypeID)
{
    if (text::isBlank(text))
        templates.remove(noteTypeID);
    else
        templates.insert(noteTypeID, text);
    // The map came in by value, so the caller's own map is unchanged until it takes this result.
    return templates;
}

QJsonObject NoteTemplates::toJson(const NoteTemplateMap &templates)
{
    QJsonObject object;
    for (auto it = templates.constBegin(); it != templates.constEnd(); ++it)
        object.insert(json::uuidText(it.key()), it.value());
    return object;
}

json::Decoded<NoteTemplateMap> NoteTemplates::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return json::DecodingError::typeMismatch(
            {}, QStringLiteral("Expected to decode Dictionary but found another kind."));
    const QJsonObject object = value.toObject();
    NoteTemplateMap templates;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto id = json::uuidFromText(it.key());
        // If two keys parse to the same id, the one read later replaces the earlier.
        if (id && it.value().isString())
            templates.insert(*id, it.value().toString());
        else
            qCWarning(lcNoteTemplates) << "Dropped a damaged note template";
    }
    return templates;
}

} // namespace quillane
