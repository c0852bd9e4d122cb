#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QTimer;

namespace quillane {

// A restartable single-shot timer. The panel's debounces (draft autosave, height measurement,
// focus after appearing) run on these so that tests drive time by hand instead of sleeping.
class PanelTimer
{
public:
    virtual ~PanelTimer() = default;
    // (Re)starts the wait; a running wait is dropped.
    virtual void start(int milliseconds) = 0;
    // Drops the pending wait; the callback does not run.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // Runs on the main thread when a wait ends without being stopped or restarted.
    void setCallback(std::function<void()> callback) { m_callback = std::move(callback); }

protected:
    void fire()
    {
        if (m_callback)
            m_callback();
    }

private:
    std::function<void()> m_callback;
};

using PanelTimerFactory = std::function<std::unique_ptr<PanelTimer>()>;

// The real timer: a QTimer of the main thread's event loop.
class QtPanelTimer final : public PanelTimer
{
public:
    QtPanelTimer();
    ~QtPanelTimer() override;
    void start(int milliseconds) override;
    void stop() override;
    bool isActive() const override;

    static PanelTimerFactory factory();

private:
    std::unique_ptr<QTimer> m_timer;
};

} // namespace quillane
