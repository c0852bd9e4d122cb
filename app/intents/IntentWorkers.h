#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace quillane {

// The threads the intents' calls run on, in lanes: one for the calls that read only the
// application's own records, and one for each file system a call looks into, so that a share whose
// server stopped answering holds the calls into it and no others. A lane runs a few calls at once
// and keeps a bounded queue; the file systems' lanes share a bounded number of threads. A call that
// finds its lane's queue full, or no thread to run on, is refused at once instead of waiting.
// Threads start as calls come and end when no call may run, so that nothing waits for the calls a
// share holds: they are left behind when the workers go, and what was still queued is refused.
// Any thread.
class IntentWorkers
{
public:
    struct Limits
    {
        int ownThreads = 2;     // the lane of the application's own records
        int threadsPerLane = 2; // each file system's lane
        int placeThreads = 8;   // the file systems' lanes together
        int queuedPerLane = 128;
    };

    // The lane of the calls that read only the application's own records.
    static QString ownLane() { return {}; }

    explicit IntentWorkers(Limits limits);
    IntentWorkers() : IntentWorkers(Limits{}) {}
    ~IntentWorkers();
    IntentWorkers(const IntentWorkers &) = delete;
    IntentWorkers &operator=(const IntentWorkers &) = delete;

    // Runs `work` on a thread once `lane` has room for it; runs `refuse` instead, at once and on
    // this thread, when the lane has queuedPerLane calls waiting or no thread can be started for it.
    void start(const QString &lane, std::function<void()> work, std::function<void()> refuse);

    // Waits at most `msecs` for the calls started so far to end; true when none is left.
    bool waitForDone(int msecs);
    // The calls running now.
    int activeCount() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace quillane
