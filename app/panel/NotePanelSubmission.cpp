/*
 * Turns what the panel submitted into a save request: the fields are copied into a FileNote, the
 * amended note's file becomes a replacement if there is one, and NoteSaveRequest::make joins both
 * with the settings.
 */
#include "app/panel/NotePanelSubmission.h"

namespace quillane {

NoteSaveRequest NotePanelSubmission::saveRequest(const MatterContext &context,
                                                 const std::optional<RecentNote> &editingNote,
                                                 const SaveSettingsSnapshot &settings, const QDateTime &now) const
{
    FileNote note{.context = context,
                  .noteType = noteType,
                  .noteDescription = description,
                  .telephoneNumber = telephone,
                  .durationMinutes = duration,
                  .bodyText = bodyText,
                  .createdAt = createdAt,
                  .attendees = participants.attendees,
                  .counterparty = participants.counterparty,
                  .callDirection = participants.callDirection,
                  .typedDurationMinutes = typedDuration};
    // Stays empty for a new note. The old file's format comes from the text stored with that note,
    // not from the format chosen now.
    std::optional<ExistingNoteReplacement> replacement;
    if (editingNote)
        replacement = ExistingNoteReplacement{editingNote->fileURL,
                                              ExistingNoteReplacement::formatFromStoredText(editingNote->outputFormat)};
    return NoteSaveRequest::make(std::move(note), outputFormat, context.saveURL, settings, now, std::move(replacement));
}

} // namespace quillane
