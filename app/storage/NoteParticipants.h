#pragma once

#include "Vellumcraft/CallDirection.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

// Who took part in what a note records, as the panel hands it over; copied into the note's
// attendees, counterparty and call direction.
struct NoteParticipants
{
    QStringList attendees;
    std::optional<QString> counterparty;
    std::optional<CallDirection> callDirection;

    bool operator==(const NoteParticipants &) const = default;
};

} // namespace quillane
