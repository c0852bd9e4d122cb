/*
 * Picks translatable call texts, reading anything but incoming as outgoing; Qt matches
 * translations by text and comment together, so editing either one loses them.
 */
#include "Vellumcraft/CallDirection.h"

namespace quillane {

QString CallDirection::displayText() const
{
    if (m_value == incoming)
        return tr("Incoming call", "A call the author received");
    return tr("Outgoing call", "A call the author made");
}

QString CallDirection::midSentenceText() const
{
    if (m_value == incoming)
        return tr("incoming call", "A call the author received, mid-sentence");
    return tr("outgoing call", "A call the author made, mid-sentence");
}

} // namespace quillane
