#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace quillane {

class AccessibilitySettings;
class Clock;
class TimerFactory;
class Transition;

// The frame around a text field: the text background with rounded corners, and an outline that
// shows focus and invalid input. It hosts the field, and follows the field's focus by itself.
class FieldChrome : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isFocused READ isFocused NOTIFY isFocusedChanged)
    Q_PROPERTY(bool isInvalid READ isInvalid WRITE setInvalid NOTIFY isInvalidChanged)

public:
    // The outline for a state: which colour, how opaque and how wide.
    struct Outline
    {
        enum class Color { invalid, accent, primary };
        Color color;
        double opacity;
        double width;

        friend bool operator==(const Outline &, const Outline &) = default;
    };
    static Outline outlineFor(bool isFocused, bool isInvalid, bool increasedContrast);

    // The panel's fields pass 8, its body editor 10.
    explicit FieldChrome(QWidget *field, int cornerRadius = 8, QWidget *parent = nullptr,
                         AccessibilitySettings *accessibility = nullptr);
    ~FieldChrome() override;

    // From now on the outline eases into its new look over `durationMs` when the field gains or
    // loses focus; at once under Reduce Motion.
    void animateFocusChanges(TimerFactory &timers, Clock &clock, int durationMs);

    QWidget *field() const { return m_field; }
    int cornerRadius() const { return m_cornerRadius; }
    bool isFocused() const { return m_isFocused; }
    bool isInvalid() const { return m_isInvalid; }
    void setInvalid(bool invalid);
    // The outline as drawn now.
    Outline outline() const;
    QColor outlineColor() const;
    // What is on screen, part way through a focus change; the outline's own otherwise.
    QColor drawnOutlineColor() const;
    double drawnOutlineWidth() const;

signals:
    void isFocusedChanged(bool isFocused);
    void isInvalidChanged(bool isInvalid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setFocused(bool focused);

    QPointer<QWidget> m_field;
    int m_cornerRadius;
    AccessibilitySettings *m_accessibility;
    bool m_isFocused = false;
    bool m_isInvalid = false;
    std::unique_ptr<Transition> m_focusTransition;
    int m_focusDurationMs = 0;
    // The outline the focus change started from, and how far it has gone (1: settled).
    QColor m_fromColor;
    double m_fromWidth = 0;
    double m_focusProgress = 1.0;
};

} // namespace quillane
