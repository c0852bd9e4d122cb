#pragma once

#include "Vellumcraft/LayoutConstants.h"
#include "Vellumcraft/NoteType.h"
#include "app/settings/MatterContextResolver.h"
#include "app/settings/ParsingPattern.h"

#include <QList>
#include <QUrl>

#include <optional>

namespace quillane {

class AppSettings;

// The settings an intent needs, copied on the main thread so that the rest of its work can run
// anywhere. Never updated: each operation takes its own.
struct IntentSettingsSnapshot
{
    std::optional<QUrl> mattersRoot; // absent when no matters folder is set
    ParsingPattern::PatternType pattern;
    MatterContextResolver::Configuration resolverConfiguration;
    QList<NoteType> visibleNoteTypes; // visible built-ins, then every custom type
    QList<NoteType> allNoteTypes;     // every built-in, hidden ones too, then every custom type
    NoteType defaultNoteType;
    int billingUnitMinutes = 0; // 0: no rounding
    bool spotlightIndexingEnabled = false;
    LayoutConstants::TimeFormat timeFormat;

    // Main thread only.
    explicit IntentSettingsSnapshot(const AppSettings &settings);

    // The first type of allNoteTypes with the id.
    std::optional<NoteType> noteType(const QUuid &id) const;
};

} // namespace quillane
