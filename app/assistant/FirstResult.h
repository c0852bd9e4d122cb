#pragma once

#include "app/assistant/AssistantTask.h"
#include "app/assistant/OnceGate.h"
#include "platform/core/TimerFactory.h"

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

// Races an operation against a deadline and calls `done` exactly once: with the operation's value
// when it succeeds in time, with nothing when it fails or the deadline passes first. A late
// operation is cancelled and whatever it gives afterwards is dropped. `operation` is handed the
// completion it must call once, and returns its task so that the deadline can cancel it.
template <typename T>
void firstResult(
    TimerFactory &timers, qint64 withinMs,
    const std::function<std::shared_ptr<AssistantTask>(std::function<void(Result<T, NoteAssistantError>)>)> &operation,
    std::function<void(std::optional<T>)> done)
{
    struct Race
    {
        OnceGate gate;
        std::function<void(std::optional<T>)> done;
        std::shared_ptr<AssistantTask> task;
        std::unique_ptr<OneShotTimer> deadline;
    };
    auto race = std::make_shared<Race>();
    race->done = std::move(done);
    // The deadline holds the race weakly: the operation's completion keeps it alive until it runs,
    // and the race owning its timer would otherwise never be freed.
    std::weak_ptr<Race> weak = race;
    race->deadline = timers.singleShot(withinMs, [weak] {
        const auto r = weak.lock();
        if (!r || !r->gate.claim())
            return;
        if (r->task)
            r->task->cancel();
        auto finish = std::move(r->done);
        finish(std::nullopt);
    });
    race->task = operation([race](Result<T, NoteAssistantError> answer) {
        if (!race->gate.claim())
            return;
        race->deadline.reset();
        auto finish = std::move(race->done);
        if (answer.ok())
            finish(std::move(answer).value());
        else
            finish(std::nullopt);
    });
}

} // namespace quillane
