#pragma once

#include <QDeadlineTimer>

#include <condition_variable>
#include <mutex>

namespace quillane {

// Counts the note saves that are writing right now. A save moves the amended note's old files
// aside before it moves the new ones in; quitting in between would lose the note, so the
// application waits here before it lets itself end. Safe from any thread.
class RunningSaves
{
public:
    static RunningSaves &shared();

    void begin();
    void end();
    int count() const;

    // Blocks until no save is writing or the deadline passes; true when none is left. The caller
    // flushes the open panel's draft first, so that nothing typed is lost even on a timeout.
    bool waitForRunningSaves(QDeadlineTimer deadline = QDeadlineTimer(10'000));

    // Marks one save as running for the life of the object.
    class Scope
    {
    public:
        explicit Scope(RunningSaves &saves) : m_saves(saves) { m_saves.begin(); }
        ~Scope() { m_saves.end(); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        RunningSaves &m_saves;
    };

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_count = 0;
};

} // namespace quillane
