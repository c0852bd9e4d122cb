/*
 * Runs the typed query through MatterQuery and returns the matches as a JSON array in the query's
 * order; no match gives an empty array.
 */
#include "app/intents/SearchMattersIntent.h"

#include "app/intents/MatterQuery.h"

#include <QJsonArray>

namespace quillane {

IntentOutcome SearchMattersIntent::perform(const IntentEnvironment &environment) const
{
    QJsonArray matters;
    for (const MatterEntity &entity : MatterQuery(environment).entitiesMatching(query))
        matters.append(entity.toJson());
    return IntentResult{matters, QString()};
}

} // namespace quillane
