/*
 * Pairs a note type's identifier with its name and writes both as JSON.
 */
#pragma once

#include "Vellumcraft/NoteType.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace quillane {

// A note type as scripts name it.
struct NoteTypeEntity
{
    QUuid id;
    QString name;

    static NoteTypeEntity make(const NoteType &type) { return {type.id(), type.name()}; }
    QJsonObject toJson() const
    {
        // WithoutBraces gives the plain hyphenated id; toString() adds braces by default.
        return {{QStringLiteral("id"), id.toString(QUuid::WithoutBraces)}, {QStringLiteral("name"), name}};
    }

    bool operator==(const NoteTypeEntity &) const = default;
};

} // namespace quillane
