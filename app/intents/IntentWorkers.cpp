/*
 * Runs calls on detached threads and keeps the counts and queues in one State behind one mutex.
 * start() queues a call, then takes what may run and gives each taken call a thread; that thread
 * loops in serve(), taking further calls of any lane until none may run. Work and refuse functions
 * run with the mutex free. The threads share ownership of the State, so it lasts as long as the
 * last of them, even when the IntentWorkers object has gone.
 */
#include "app/intents/IntentWorkers.h"

#include "platform/core/OwnThreadRunner.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace quillane {

struct IntentWorkers::State
{
    struct Call
    {
        std::function<void()> work;
        std::function<void()> refuse;
    };
    struct Lane
    {
        // Counted from take() on, so a call whose thread has yet to begin is included.
        int running = 0;
        std::deque<std::shared_ptr<Call>> queued;
    };
    struct Taken
    {
        QString lane;
        std::shared_ptr<Call> call;
    };

    explicit State(Limits l) : limits(l) {}

    const Limits limits;
    mutable std::mutex mutex;
    std::condition_variable done;
    // A lane is in the map only while it has calls running or queued; idle() relies on that.
    std::map<QString, Lane> lanes;
    int running = 0;
    int placeRunning = 0;
    bool closed = false;

    bool mayRun(const QString &key, const Lane &lane) const
    {
        if (lane.queued.empty())
            return false;
        if (key == ownLane())
            return lane.running < limits.ownThreads;
        // With the default limits, four file systems running two calls each use up the eight
        // threads, and a fifth lane waits although it runs nothing.
        return lane.running < limits.threadsPerLane && placeRunning < limits.placeThreads;
    }

    // The next call that may run now, counted as running from here.
    std::optional<Taken> take()
    {
        // Lanes are tried in key order, not by arrival; within a lane the call at the front goes
        // first.
        for (auto &[key, lane] : lanes) {
            if (!mayRun(key, lane))
                continue;
            Taken taken{key, std::move(lane.queued.front())};
            lane.queued.pop_front();
            count(key, lane, +1);
            return taken;
        }
        return std::nullopt;
    }

    void count(const QString &key, Lane &lane, int step)
    {
        lane.running += step;
        running += step;
        if (key != ownLane())
            placeRunning += step;
    }

    void finished(const QString &key)
    {
        // The lane is sure to be found: it is erased only when nothing runs in it, and this call
        // still counts as running.
        const auto it = lanes.find(key);
        count(key, it->second, -1);
        if (it->second.running == 0 && it->second.queued.empty())
            lanes.erase(it);
    }

    bool idle() const { return running == 0 && lanes.empty(); }

    // Runs the call a thread was started with, then any other that may run, and ends when none may.
    static void serve(const std::shared_ptr<State> &state, QString lane, std::shared_ptr<Call> call)
    {
        for (;;) {
            call->work();
            // The thread drops its hold on the call before the call counts as ended, so that it
            // keeps nothing the call captured once waitForDone() returns true.
            call.reset();
            std::lock_guard lock(state->mutex);
            state->finished(lane);
            auto next = state->closed ? std::nullopt : state->take();
            if (!next) {
                // The state can't be idle while a thread goes on to another call, so waiters are
                // woken only when one ends.
                state->done.notify_all();
                return;
            }
            lane = next->lane;
            call = std::move(next->call);
        }
    }
};

IntentWorkers::IntentWorkers(Limits limits) : m_state(std::make_shared<State>(limits)) {}

IntentWorkers::~IntentWorkers()
{
    // The running calls keep the state alive on their threads; those queued behind them would run
    // after the service has gone, and are refused instead.
    std::vector<std::shared_ptr<State::Call>> refused;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closed = true;
        for (auto it = m_state->lanes.begin(); it != m_state->lanes.end();) {
            refused.insert(refused.end(), it->second.queued.begin(), it->second.queued.end());
            it->second.queued.clear();
            // A lane with running calls stays, since their threads look it up in finished().
            it = it->second.running == 0 ? m_state->lanes.erase(it) : std::next(it);
        }
    }
    for (const auto &call : refused)
        call->refuse();
}

void IntentWorkers::start(const QString &lane, std::function<void()> work, std::function<void()> refuse)
{
    auto call = std::make_shared<State::Call>(State::Call{std::move(work), std::move(refuse)});
    std::vector<std::shared_ptr<State::Call>> refused;
    {
        std::lock_guard lock(m_state->mutex);
        State::Lane &queue = m_state->lanes[lane];
        if (m_state->closed || int(queue.queued.size()) >= m_state->limits.queuedPerLane) {
            refused.push_back(std::move(call));
            // Takes back the entry that operator[] may just have made; left there, it would keep
            // idle() false.
            if (queue.running == 0 && queue.queued.empty())
                m_state->lanes.erase(lane);
        } else {
            queue.queued.push_back(std::move(call));
        }
        // This takes more than the call just queued: one left waiting because an earlier thread
        // did not start is tried again too.
        while (auto next = m_state->take()) {
            // The thread gets copies of the lane and the call, so that next still holds both if it
            // can't be started.
            if (OwnThreadRunner::startDetachedThread([state = m_state, lane = next->lane, call = next->call]() mutable {
                    State::serve(state, std::move(lane), std::move(call));
                }))
                continue;
            // No thread now (the process is at its limit): a call whose lane still runs one waits
            // for it; any other would wait for ever, and is refused.
            State::Lane &back = m_state->lanes[next->lane];
            m_state->count(next->lane, back, -1);
            back.queued.push_front(std::move(next->call));
            for (auto it = m_state->lanes.begin(); it != m_state->lanes.end();) {
                if (it->second.running > 0) {
                    ++it;
                    continue;
                }
                refused.insert(refused.end(), it->second.queued.begin(), it->second.queued.end());
                it = m_state->lanes.erase(it);
            }
            break;
        }
    }
    // The mutex is free again here, so a refuse function may itself call start().
    for (const auto &call : refused)
        call->refuse();
}

bool IntentWorkers::waitForDone(int msecs)
{
    std::unique_lock lock(m_state->mutex);
    return m_state->done.wait_for(lock, std::chrono::milliseconds(msecs), [this] { return m_state->idle(); });
}

int IntentWorkers::activeCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->running;
}

} // namespace quillane
