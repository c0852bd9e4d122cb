#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentOutcome.h"

#include <QString>

namespace quillane {

// "Search Matters": the matters whose folder name holds every typed word, at most 50.
struct SearchMattersIntent
{
    QString query;

    static inline const QString question = QStringLiteral("Which matter? Type a number or a name.");

    IntentOutcome perform(const IntentEnvironment &environment) const;
};

} // namespace quillane
