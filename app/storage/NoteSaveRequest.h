#pragma once

#include "Vellumcraft/DocumentSettingsSnapshot.h"
#include "Vellumcraft/FileNote.h"
#include "app/settings/FilingChoices.h"
#include "app/storage/ExistingNoteReplacement.h"
#include "app/storage/NoteFilesStamp.h"
#include "app/storage/SaveSettingsSnapshot.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quillane {

// Everything one save needs, copied on the main thread so the worker touches nothing shared.
// The panel and the intents build it alike; the saver takes it whole.
struct NoteSaveRequest
{
    FileNote note = {};
    OutputFormat outputFormat = OutputFormat::pdf;
    DocumentSettingsSnapshot documentSettings = {};
    QUrl saveFolder = {};
    QString grantedMattersFolderPath = {};
    // The saved note this one amends, whose files it replaces.
    std::optional<ExistingNoteReplacement> replacement = std::nullopt;
    bool indexInSpotlight = false;
    // Told on the saving thread just before the first of the note's files moves into the folder:
    // where each goes, and the stamp each will carry there (a move keeps it). A process that ends
    // from then on may leave the note standing without having said so.
    using BeforePlacing = std::function<void(const QStringList &finalPaths, const NoteFilesStamp &files)>;
    BeforePlacing beforePlacing = {};

    // The request to save `note` as `outputFormat` into `saveFolder` with the settings: signed with
    // their author and firm (absent when empty), and, when it replaces a saved note, stamped
    // amended `now` by that author.
    static NoteSaveRequest make(FileNote note, OutputFormat outputFormat, const QUrl &saveFolder,
                                const SaveSettingsSnapshot &settings, const QDateTime &now,
                                std::optional<ExistingNoteReplacement> replacement = std::nullopt);
};

} // namespace quillane
