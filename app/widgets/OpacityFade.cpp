/*
 * Runs each fade as a transition over a temporary opacity effect on the widget. setShown() records
 * the goal and starts from the opacity drawn at that moment; the transition's steps move the
 * effect, and its end removes it and sets the real visibility.
 */
#include "app/widgets/OpacityFade.h"

#include "app/widgets/Transition.h"
#include "platform/desktop/AccessibilitySettings.h"

#include <QGraphicsOpacityEffect>

#include <cmath>

namespace quillane {

OpacityFade::OpacityFade(QWidget &widget, bool shown, TimerFactory &timers, Clock &clock,
                         AccessibilitySettings &accessibility)
    : m_widget(&widget)
    , m_accessibility(accessibility)
    , m_transition(std::make_unique<Transition>(timers, clock))
    , m_shown(shown)
{
    widget.setVisible(shown);
}

OpacityFade::~OpacityFade() = default;

bool OpacityFade::isFading() const
{
    return m_transition->isRunning();
}

double OpacityFade::opacity() const
{
    // isHidden() ignores hidden parents, so a shown widget in an unopened window still counts as
    // opaque.
    if (!m_widget || m_widget->isHidden())
        return 0.0;
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_widget->graphicsEffect()))
        return effect->opacity();
    return 1.0;
}

void OpacityFade::setShown(bool shown)
{
    if (!m_widget || shown == m_shown)
        return;
    m_shown = shown;
    // A fade the other way turns back from where it has got to.
    const double from = opacity();
    const double to = shown ? 1.0 : 0.0;
    m_transition->finish();
    const bool instant = m_accessibility.reduceMotion() || !m_widget->window()->isVisible();
    auto *effect = new QGraphicsOpacityEffect(m_widget);
    effect->setOpacity(from);
    // Deletes the effect of an interrupted fade, so `from` has to be read before this.
    m_widget->setGraphicsEffect(effect);
    m_widget->setVisible(true);
    QPointer<QGraphicsOpacityEffect> fade = effect;
    QPointer<QWidget> widget = m_widget;
    // The time follows the distance left: turning back to shown at 0.25 takes 200 * 0.75 = 150 ms.
    m_transition->start(
        int(std::lround(durationMs * std::abs(to - from))), QEasingCurve::InOutQuad,
        [fade, from, to](double p) {
            if (fade)
                fade->setOpacity(from + (to - from) * p);
        },
        [widget, shown] {
            if (!widget)
                return;
            widget->setGraphicsEffect(nullptr);
            widget->setVisible(shown);
        },
        instant);
}

} // namespace quillane
