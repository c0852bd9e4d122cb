/*
 * Gathers one save in a single value: the submission, the context and the settings are copied into
 * a FileNote, which is then moved into the request next to the output choices. Only an amended
 * note gets a stamp and a replacement.
 */
#include "app/panel/NoteSaveRequest.h"

namespace quillane {

NoteSaveRequest NoteSaveRequest::make(const NotePanelSubmission &submission, const MatterContext &context,
                                      const std::optional<RecentNote> &editingNote,
                                      const SaveSettingsSnapshot &settings, const QDateTime &now)
{
    auto nonEmpty = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
    const std::optional<QString> author = nonEmpty(settings.authorName);

    // Filled by position, so the values must keep the order of FileNote's fields; amendedAt and
    // amendedBy are set by name further down.
    FileNote note{context,
                  submission.noteType,
                  std::nullopt,
                  submission.description,
                  submission.telephone,
                  submission.duration,
                  submission.bodyText,
                  submission.createdAt,
                  author,
                  nonEmpty(settings.firmName),
                  std::nullopt,
                  std::nullopt,
                  submission.participants.attendees,
                  submission.participants.counterparty,
                  submission.participants.callDirection};

    std::optional<ExistingNoteReplacement> replacement;
    if (editingNote) {
        note.amendedAt = now;
        note.amendedBy = author;
        replacement = ExistingNoteReplacement{editingNote->fileURL,
                                              ExistingNoteReplacement::formatFromStoredText(editingNote->outputFormat)};
    }

    // Also by position. The folder is read from context, not from the note, which has been moved
    // from by then.
    return NoteSaveRequest{std::move(note),
                           submission.outputFormat,
                           settings.documentSettings,
                           context.saveURL,
                           settings.grantedMattersFolderPath,
                           std::move(replacement),
                           settings.spotlightIndexingEnabled};
}

} // namespace quillane
