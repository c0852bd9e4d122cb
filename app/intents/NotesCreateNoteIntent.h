#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentOutcome.h"
#include "app/intents/MatterEntity.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

// The generic notes action "create a note": a file note in a matter, named by its description.
struct NotesCreateNoteIntent
{
    QString name;
    std::optional<QString> content;
    QStringList attachments;
    std::optional<MatterEntity> folder;

    IntentOutcome perform(const IntentEnvironment &environment) const;

    Q_DECLARE_TR_FUNCTIONS(NotesCreateNoteIntent)
};

} // namespace quillane
