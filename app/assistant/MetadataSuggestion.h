#pragma once

#include "Vellumcraft/CallDirection.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace quillane {

// The assistant's validated suggestion for the fields around a note's text.
struct MetadataSuggestion
{
    QString description; // one cleaned line; may be empty
    std::optional<QUuid> noteTypeID;
    std::optional<int> durationMinutes; // 1 to 10080
    QStringList attendees;              // trimmed, no repeats
    std::optional<QString> counterparty;
    std::optional<CallDirection> callDirection;

    friend bool operator==(const MetadataSuggestion &, const MetadataSuggestion &) = default;
};

} // namespace quillane
