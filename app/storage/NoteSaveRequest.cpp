/*
 * Puts a save request together from a note, the settings and an optional replacement. The
 * settings' author and firm overwrite whatever the note carried, even with nothing, and
 * beforePlacing stays empty for the caller to set.
 */
#include "app/storage/NoteSaveRequest.h"

namespace quillane {

NoteSaveRequest NoteSaveRequest::make(FileNote note, OutputFormat outputFormat, const QUrl &saveFolder,
                                      const SaveSettingsSnapshot &settings, const QDateTime &now,
                                      std::optional<ExistingNoteReplacement> replacement)
{
    auto nonEmpty = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
    note.author = nonEmpty(settings.authorName);
    note.firmName = nonEmpty(settings.firmName);
    if (replacement) {
        // amendedBy copies the author set above, so an empty author name leaves it absent too.
        note.amendedAt = now;
        note.amendedBy = note.author;
    }
    return NoteSaveRequest{.note = std::move(note),
                           .outputFormat = outputFormat,
                           .documentSettings = settings.documentSettings,
                           .saveFolder = saveFolder,
                           .grantedMattersFolderPath = settings.grantedMattersFolderPath,
                           .replacement = std::move(replacement),
                           .indexInSpotlight = settings.spotlightIndexingEnabled};
}

} // namespace quillane
