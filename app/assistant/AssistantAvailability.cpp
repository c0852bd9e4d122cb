#include "app/assistant/AssistantAvailability.h"

#include "Vellumcraft/Localization.h"

namespace quillane {

AssistantAvailability AssistantAvailability::checking()
{
    return unavailableBecause(translate("Checking\u2026", "Assistant availability before the model server answers"));
}

QString AssistantAvailability::text() const
{
    switch (m_kind) {
    case unavailable:
        return m_reason;
    case available:
        return translate("Available", "Assistant availability");
    case deviceNotEligible:
        return translate("This computer doesn't support the assistant", "Assistant availability");
    case modelServerNotRunning:
        return translate("The assistant's model server isn't running on this computer", "Assistant availability");
    case modelNotReady:
        return translate("The assistant is still getting ready (loading its model)", "Assistant availability");
    }
    return m_reason;
}

} // namespace quillane
