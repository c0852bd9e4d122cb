#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace quillane {

class AccessibilitySettings;
class Clock;
class TimerFactory;
class Transition;

// Shows and hides a widget by fading it in and out. Only its drawing fades: it takes the pointer
// and the keyboard from the moment a fade in starts until a fade out ends. Under Reduce Motion, and
// while its window is off screen, it comes and goes at once.
class OpacityFade
{
public:
    static constexpr int durationMs = 200;

    // The widget starts `shown` or hidden, without a fade.
    OpacityFade(QWidget &widget, bool shown, TimerFactory &timers, Clock &clock, AccessibilitySettings &accessibility);
    ~OpacityFade();
    OpacityFade(const OpacityFade &) = delete;
    OpacityFade &operator=(const OpacityFade &) = delete;

    // Fades towards shown or hidden, from wherever a fade under way has got to.
    void setShown(bool shown);
    // Where the widget is going.
    bool isShown() const { return m_shown; }
    bool isFading() const;
    // The opacity drawn now.
    double opacity() const;

private:
    QPointer<QWidget> m_widget;
    AccessibilitySettings &m_accessibility;
    std::unique_ptr<Transition> m_transition;
    bool m_shown;
};

} // namespace quillane
