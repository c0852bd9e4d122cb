#pragma once

#include "app/storage/SaveResult.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QThreadPool>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quillane {

// Runs the note panel's saves, on threads of their own, and counts those still writing. A save
// moves the amended note's old files aside before it moves the new ones in, so the application
// waits for the running ones as it ends, but only for a while: a save held by a share that
// stopped answering never returns, and its thread is then left behind for the process's end to
// take (what it was saving is kept as a draft, which the save settles should the share answer).
// Safe from any thread.
class RunningSaves
{
public:
    // How long the application waits, as it ends, for the saves still writing.
    static constexpr int kEndingGraceMs = 3000;

    static RunningSaves &shared();
    RunningSaves();

    // Runs `save` on a save thread, counted as running from now until `done` is queued to the
    // thread `context` lives in; `done` is skipped when the context is gone by then. Call it on the
    // context's thread.
    void run(std::function<SaveResult()> save, QObject *context, std::function<void(const SaveResult &)> done);

    int count() const;

    // Blocks until no save is writing or the deadline passes; true when none is left. The caller
    // flushes the open panel's draft first, so that nothing typed is lost even on a timeout.
    bool waitForRunningSaves(QDeadlineTimer deadline);

    // As the application ends: waits for the running saves until the deadline, answering the work
    // they hand to the main thread meanwhile; true when none is left. Past the deadline their
    // threads are left behind, never waited for nor deleted; later saves run on fresh ones.
    bool finishOrLeaveBehind(QDeadlineTimer deadline);

private:
    // A save counts from before its thread is asked for until its answer is queued: only run()
    // knows both moments.
    void begin();
    void end();

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_count = 0;
    // Left behind, never deleted, when a save outlasts the application: deleting it waits for it.
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace quillane
