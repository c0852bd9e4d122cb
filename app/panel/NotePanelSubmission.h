#pragma once

#include "Vellumcraft/MatterContext.h"
#include "Vellumcraft/NoteType.h"
#include "app/settings/FilingChoices.h"
#include "app/storage/NoteParticipants.h"
#include "app/storage/NoteSaveRequest.h"
#include "app/storage/RecentNote.h"
#include "app/storage/SaveSettingsSnapshot.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quillane {

// What the panel hands to its window controller on Save; every field goes into the saved note
// unchanged.
struct NotePanelSubmission
{
    NoteType noteType;
    std::optional<QString> description; // absent when the field is blank
    std::optional<QString> telephone;   // absent when blank or the type is no telephone type
    std::optional<int> duration;        // whole minutes, already rounded up to the billing unit
    std::optional<int> typedDuration;   // the minutes as typed, before the rounding
    QString bodyText;                   // Markdown
    QDateTime createdAt;                // the date and time the note is for
    OutputFormat outputFormat;
    NoteParticipants participants;

    // The save of this note for the context, with the settings; for an amended note (`editingNote`),
    // stamped `now` and replacing the amended note's files.
    NoteSaveRequest saveRequest(const MatterContext &context, const std::optional<RecentNote> &editingNote,
                                const SaveSettingsSnapshot &settings, const QDateTime &now) const;
};

} // namespace quillane
