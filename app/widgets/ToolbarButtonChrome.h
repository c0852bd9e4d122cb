#pragma once

#include <QColor>
#include <QToolButton>

#include <optional>

namespace quillane {

class AccessibilitySettings;

// A button of the body editor's toolbar: a rounded fill and border behind its symbol that show
// whether its function is on at the caret (bold, italic) and, while it records dictation, the
// microphone level.
class ToolbarButtonChrome : public QToolButton
{
    Q_OBJECT

public:
    enum class Interaction { resting, hovered, pressed };

    // What is drawn for a state: the colour of fill and border, the opacity of each, the border's width.
    struct Look
    {
        enum class Color { primary, accent, recording };
        Color color;
        double fillOpacity;
        double borderOpacity;
        double borderWidth;

        friend bool operator==(const Look &, const Look &) = default;
    };
    static Look lookFor(bool isActive, std::optional<double> recordingLevel, bool increasedContrast,
                        Interaction interaction);

    static constexpr qreal cornerRadius = 6;

    explicit ToolbarButtonChrome(QWidget *parent = nullptr, AccessibilitySettings *accessibility = nullptr);

    // Present only while the button records: the microphone level, 0 to 1.
    void setRecordingLevel(std::optional<double> level);
    std::optional<double> recordingLevel() const { return m_recordingLevel; }

    Interaction interaction() const;
    // The look as drawn now, and its colours.
    Look look() const;
    QColor fillColor() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor baseColor(Look::Color color) const;

    AccessibilitySettings *m_accessibility;
    std::optional<double> m_recordingLevel;
};

} // namespace quillane
