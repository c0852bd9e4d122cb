#pragma once

#include "app/assistant/MetadataSuggestion.h"

#include "Vellumcraft/NoteType.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

// The model's metadata answer as it came, before anything in it is trusted.
struct RawMetadataSuggestion
{
    QString description;
    std::optional<QString> noteType;
    std::optional<int> durationMinutes;
    QStringList attendees;
    std::optional<QString> counterparty;
    std::optional<QString> callDirection;

    // The usable part of the answer for a note offered these types: every value that cannot be
    // used becomes absent (the empty text for the description). Never fails.
    MetadataSuggestion validated(const QList<NoteType> &noteTypes) const;

    // "none", "unknown", "n/a" and the like: a model's way of saying it has no value.
    static bool isPlaceholder(const QString &text);

    friend bool operator==(const RawMetadataSuggestion &, const RawMetadataSuggestion &) = default;
};

} // namespace quillane
