#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentOutcome.h"
#include "app/intents/MatterEntity.h"
#include "app/intents/NoteTypeEntity.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace quillane {

// "New File Note": opens the prefilled note panel, or, with the panel turned off and some text,
// saves the note straight into its matter folder.
struct CreateFileNoteIntent
{
    std::optional<MatterEntity> matter; // absent: the folder the file manager shows
    std::optional<NoteTypeEntity> noteType;
    std::optional<QString> text;
    std::optional<QString> noteDescription;
    std::optional<QString> duration;
    bool openPanel = true;
    QString activationToken; // the caller's, to raise the panel with; may be empty

    // Blocking; run it on a worker.
    IntentOutcome perform(const IntentEnvironment &environment) const;

    // The panel road, unless the panel is off and there is text.
    bool wantsPanel() const;

    Q_DECLARE_TR_FUNCTIONS(CreateFileNoteIntent)
};

} // namespace quillane
