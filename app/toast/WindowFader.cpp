/*
 * Fades windows with one property animation each, looked up by window so that a new fade can stop
 * the one before it. Animations are children of their window and go with it.
 */
#include "app/toast/WindowFader.h"

#include <QHash>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace quillane {

namespace {

class AnimatedWindowFader final : public WindowFader
{
public:
    void fade(QWidget *window, double toOpacity, int durationMs, std::function<void()> done) override
    {
        // The guarded pointer turns null once an animation is deleted, so finished entries can
        // stay in the map.
        if (QPointer<QPropertyAnimation> running = m_running.value(window)) {
            running->stop();
            running->deleteLater();
        }
        auto *animation = new QPropertyAnimation(window, "windowOpacity", window);
        animation->setDuration(durationMs);
        // Starting from the present opacity avoids a jump: a fade-in cut off at 0.4 fades out from
        // 0.4.
        animation->setStartValue(window->windowOpacity());
        animation->setEndValue(toOpacity);
        QObject::connect(animation, &QPropertyAnimation::finished, animation, [animation, done = std::move(done)] {
            // Deleted later because the animation is still emitting its own signal here.
            animation->deleteLater();
            if (done)
                done();
        });
        m_running.insert(window, animation);
        animation->start();
    }

private:
    QHash<QWidget *, QPointer<QPropertyAnimation>> m_running;
};

} // namespace

WindowFader &WindowFader::system()
{
    static AnimatedWindowFader fader;
    return fader;
}

} // namespace quillane
