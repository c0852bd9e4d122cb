#pragma once

#include "Vellumcraft/JsonCoding.h"

#include <QString>
#include <QUuid>

namespace quillane {

// A piece of standard text offered by the note panel's Insert menu; its text may hold template
// tokens, expanded when it is inserted.
struct Snippet
{
    QUuid id;
    QString name; // the menu title
    QString text; // the text inserted

    bool operator==(const Snippet &) const = default;

    // {"id": upper-case UUID text, "name": ..., "text": ...}; all three are required when read,
    // other members are ignored.
    QJsonObject toJson() const;
    static json::Decoded<Snippet> fromJson(const QJsonValue &value);
};

} // namespace quillane
