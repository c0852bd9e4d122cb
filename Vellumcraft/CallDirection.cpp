#include "Vellumcraft/CallDirection.h"

#include "Vellumcraft/Localization.h"

namespace quillane {

const QList<CallDirection> &CallDirection::allCases()
{
    static const QList<CallDirection> all{incoming, outgoing};
    return all;
}

QString CallDirection::storedValue() const
{
    return m_value == incoming ? QStringLiteral("incoming") : QStringLiteral("outgoing");
}

std::optional<CallDirection> CallDirection::fromStoredValue(QStringView stored)
{
    return json::caseWithStoredValue<CallDirection>(stored);
}

QString CallDirection::displayText() const
{
    if (m_value == incoming)
        return translate("Incoming call", "A call the author received");
    return translate("Outgoing call", "A call the author made");
}

QString CallDirection::midSentenceText() const
{
    if (m_value == incoming)
        return translate("incoming call", "A call the author received, mid-sentence");
    return translate("outgoing call", "A call the author made, mid-sentence");
}

} // namespace quillane
