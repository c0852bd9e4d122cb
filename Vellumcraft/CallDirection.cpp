#include "Vellumcraft/CallDirection.h"

#include "Vellumcraft/Localization.h"

namespace quillane {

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
