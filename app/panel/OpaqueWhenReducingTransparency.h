#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace quillane {

class AccessibilitySettings;

// Gives a see-through surface the solid window colour while the user asks for reduced
// transparency, and takes it away again when they stop; at once, while the window is open.
class OpaqueWhenReducingTransparency : public QObject
{
    Q_OBJECT

public:
    // Lives as long as the target (it is the target's child).
    explicit OpaqueWhenReducingTransparency(QWidget *target, AccessibilitySettings *settings = nullptr);

    bool isOpaque() const { return m_opaque; }

signals:
    void opaqueChanged(bool opaque);

private:
    void apply();

    QPointer<QWidget> m_target;
    AccessibilitySettings *m_settings;
    bool m_opaque = false;
};

} // namespace quillane
