#pragma once

#include <QObject>

namespace quillane {

// The desktop's accessibility preferences that change how windows look and move. Each reads
// false where the desktop says nothing. Main thread.
class AccessibilitySettings : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool reduceMotion() const = 0;
    virtual bool increasedContrast() const = 0;
    // Solid surfaces instead of see-through ones.
    virtual bool reduceTransparency() const = 0;

    // The desktop's settings (GNOME's interface and accessibility schemas when installed).
    static AccessibilitySettings &system();

signals:
    // Any of the three may have changed.
    void changed();
};

// Settings a test sets by hand.
class FakeAccessibilitySettings final : public AccessibilitySettings
{
    Q_OBJECT

public:
    using AccessibilitySettings::AccessibilitySettings;

    bool reduceMotion() const override { return m_reduceMotion; }
    bool increasedContrast() const override { return m_increasedContrast; }
    bool reduceTransparency() const override { return m_reduceTransparency; }

    void setReduceMotion(bool on) { m_reduceMotion = on; emit changed(); }
    void setIncreasedContrast(bool on) { m_increasedContrast = on; emit changed(); }
    void setReduceTransparency(bool on) { m_reduceTransparency = on; emit changed(); }

private:
    bool m_reduceMotion = false;
    bool m_increasedContrast = false;
    bool m_reduceTransparency = false;
};

} // namespace quillane
