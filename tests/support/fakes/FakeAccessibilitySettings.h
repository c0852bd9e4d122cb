/*
 * Keeps three display preferences as plain flags, all off at first, behind the interface they are
 * read through. A setter stores its flag before it emits changed(), so a slot that reads the
 * getter back sees the new value; setting the same value again still emits.
 */
#pragma once

#include "platform/desktop/AccessibilitySettings.h"

namespace quillane {

// Settings a test sets by hand.
class FakeAccessibilitySettings final : public AccessibilitySettings
{
    Q_OBJECT

public:
    using AccessibilitySettings::AccessibilitySettings;

    bool reduceMotion() const override { return m_reduceMotion; }
    bool increasedContrast() const override { return m_increasedContrast; }
    bool reduceTransparency() const override { return m_reduceTransparency; }

    void setReduceMotion(bool on)
    {
        m_reduceMotion = on;
        emit changed();
    }
    void setIncreasedContrast(bool on)
    {
        m_increasedContrast = on;
        emit changed();
    }
    void setReduceTransparency(bool on)
    {
        m_reduceTransparency = on;
        emit changed();
    }

private:
    bool m_reduceMotion = false;
    bool m_increasedContrast = false;
    bool m_reduceTransparency = false;
};

} // namespace quillane
