/*
 * Follows the reduce transparency setting for one widget: apply runs once at construction and
 * again on each changed signal, and stops early when the value is the same.
 */
#include "app/panel/OpaqueWhenReducingTransparency.h"

#include "platform/desktop/AccessibilitySettings.h"

namespace quillane {

OpaqueWhenReducingTransparency::OpaqueWhenReducingTransparency(QWidget *target, AccessibilitySettings *settings)
    : QObject(target), m_target(target), m_settings(settings ? settings : &AccessibilitySettings::system())
{
    connect(m_settings, &AccessibilitySettings::changed, this, &OpaqueWhenReducingTransparency::apply);
    m_opaque = !m_settings->reduceTransparency(); // forces the first apply to set everything
    apply();
}

void OpaqueWhenReducingTransparency::apply()
{
    const bool opaque = m_settings->reduceTransparency();
    if (opaque == m_opaque)
        return;
    m_opaque = opaque;
    if (m_target) {
        m_target->setAutoFillBackground(opaque);
        if (opaque)
            m_target->setBackgroundRole(QPalette::Window);
        m_target->update();
    }
    // The apply in the constructor emits this before a caller can connect, so the starting state
    // has to be read from the object.
    emit opaqueChanged(opaque);
}

} // namespace quillane
