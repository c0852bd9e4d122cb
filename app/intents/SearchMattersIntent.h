#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentOutcome.h"

#include <QCoreApplication>
#include <QString>

namespace quillane {

// "Search Matters": the matters whose folder name holds every typed word, at most 50.
struct SearchMattersIntent
{
    QString query;

    static QString question() { return tr("Which matter? Type a number or a name."); }

    IntentOutcome perform(const IntentEnvironment &environment) const;

    Q_DECLARE_TR_FUNCTIONS(SearchMattersIntent)
};

} // namespace quillane
