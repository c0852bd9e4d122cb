#pragma once

#include "platform/core/TimerFactory.h"

#include <QList>

#include <functional>
#include <memory>

namespace quillane {

class NotePanelSession;
class NotePanelWindow;

// What a process pays only for its first note panel (loading fonts and the style, the text engine's
// first shaping, the drafts read from disk) is paid once, unseen, while the application waits for
// the user, so that the first link or shortcut opens the panel about as fast as the later ones.
// The warm panel is for no folder, in a window that is never shown; it never appears, so it keeps
// no draft, lists no folder and starts no timer. What stays in memory afterwards is what the first
// panel's latency needs and no more: the panel is not drawn (its native window and drawing cost the
// idle application about a megabyte for no measurable gain), its body does not ask for the
// dictionary (a real panel's body loads it on a worker thread), the assistant and dictation are left
// out, and the heap freed by the warm-up goes back to the kernel. Main thread only.
class NotePanelWarmUp
{
public:
    NotePanelWarmUp();
    ~NotePanelWarmUp();

    // Makes the panel's content in its window.
    void build();

    // Builds and ends a warm panel once the application has been running for `settleMs` and
    // is idle, unless a note panel is showing by then. The warm-up takes several times longer than
    // a warm panel: a link sent the moment the application starts is served before it rather than
    // waiting for it.
    static void whenIdle(TimerFactory &timers = TimerFactory::system());
    static constexpr qint64 settleMs = 250;
    // Runs the steps in order, each at a turn of its own once nothing else is ready: after the
    // start's own work and the calls already waiting on the bus, and letting a request that
    // arrives meanwhile in between two steps.
    static void runWhenIdle(QList<std::function<void()>> steps);

private:
    std::unique_ptr<NotePanelSession> m_session;
    std::unique_ptr<NotePanelWindow> m_window;
};

} // namespace quillane
