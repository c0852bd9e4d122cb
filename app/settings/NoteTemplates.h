#pragma once

#include "Vellumcraft/JsonCoding.h"

#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillane {

// The text a new note of a type starts with, by note-type id.
using NoteTemplateMap = QMap<QUuid, QString>;

// The rules of the note templates: what counts as a template, and how the map is stored.
class NoteTemplates
{
public:
    NoteTemplates() = delete;

    // The template of a note type, exactly as stored, when it is not blank.
    static std::optional<QString> lookup(const NoteTemplateMap &templates, const QUuid &noteTypeID);
    // The map with the text stored untrimmed, or the template removed when the text is blank.
    static NoteTemplateMap withTemplate(NoteTemplateMap templates, const QString &text, const QUuid &noteTypeID);

    // {"<UUID>": "text", ...}.
    static QJsonObject toJson(const NoteTemplateMap &templates);
    // Read member by member: a member whose key is no id or whose value is no text is dropped
    // (and logged), so one damaged template cannot take the others with it, nor the next edit
    // erase them. Only a value that is not an object at all fails.
    static json::Decoded<NoteTemplateMap> fromJson(const QJsonValue &value);
};

} // namespace quillane
