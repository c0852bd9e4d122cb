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

} // namespace quillane
