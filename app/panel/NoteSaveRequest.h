#pragma once

#include "Vellumcraft/DocumentSettingsSnapshot.h"
#include "Vellumcraft/FileNote.h"
#include "app/panel/NotePanelSubmission.h"
#include "app/panel/SaveSettingsSnapshot.h"
#include "app/settings/FilingChoices.h"
#include "app/storage/ExistingNoteReplacement.h"
#include "app/storage/RecentNote.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillane {

// Everything one background save needs, copied on the main thread so the worker touches nothing
// shared.
struct NoteSaveRequest
{
    FileNote note;
    OutputFormat outputFormat;
    DocumentSettingsSnapshot documentSettings;
    QUrl saveFolder;
    QString grantedMattersFolderPath;
    std::optional<ExistingNoteReplacement> replacement;
    bool indexInSpotlight = false;

    // The note of a submission for the context, with the author and firm of the settings (absent
    // when empty) and, for an amended note, the amendment stamped `now` by the author and the
    // amended note's files to replace.
    static NoteSaveRequest make(const NotePanelSubmission &submission, const MatterContext &context,
                                const std::optional<RecentNote> &editingNote, const SaveSettingsSnapshot &settings,
                                const QDateTime &now);
};

} // namespace quillane
