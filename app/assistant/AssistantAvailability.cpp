/*
 * Turns an availability value into the translated sentence shown to the user. The unavailable kind
 * carries its own reason; the other kinds have fixed texts.
 */
#include "app/assistant/AssistantAvailability.h"

namespace quillane {

AssistantAvailability AssistantAvailability::checking()
{
    // Checking is an ordinary unavailable value, so isAvailable() is false while it stands.
    return unavailableBecause(tr("Checking\u2026", "Assistant availability before the model server answers"));
}

QString AssistantAvailability::text() const
{
    switch (m_kind) {
    case unavailable:
        return m_reason;
    case available:
        return tr("Available", "Assistant availability");
    case deviceNotEligible:
        return tr("This computer doesn't support the assistant", "Assistant availability");
    case modelServerNotRunning:
        return tr("The assistant's model server isn't running on this computer", "Assistant availability");
    case modelNotReady:
        return tr("The assistant is still getting ready (loading its model)", "Assistant availability");
    }
    // Reached only if m_kind holds a value outside the enum. Without a default, a compiler can
    // warn when a new kind has no case.
    return m_reason;
}

} // namespace quillane
