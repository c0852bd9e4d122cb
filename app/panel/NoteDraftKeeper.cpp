/*
 * Gathers changes on one panel into few draft writes. schedule() arms two timers that both lead
 * through fire() to save(), which reads the source only then and either stores the draft or clears
 * it; flush() and stop() write at once instead. m_task links them: it lets one round of timers
 * cause one write and tells stop() whether to write again. start() needs a matching stop(),
 * because the session's hook captures this object.
 */
#include "app/panel/NoteDraftKeeper.h"

#include "app/panel/NotePanelSession.h"
#include "app/storage/DraftStore.h"
#include "app/storage/NoteDraft.h"
#include "platform/core/TimerFactory.h"

namespace quillane {

NoteDraftKeeper::NoteDraftKeeper(NotePanelSession &session, TimerFactory &timers, std::optional<QUuid> noteID,
                                 Source source)
    : m_session(session)
    , m_sessionAlive(&session)
    , m_timers(timers)
    , m_noteID(std::move(noteID))
    , m_source(std::move(source))
{
}

NoteDraftKeeper::~NoteDraftKeeper() = default;

std::optional<NoteDraft> NoteDraftKeeper::storedDraft() const
{
    return m_session.draftStore().findDraft(m_session.context().savePath(), m_noteID);
}

void NoteDraftKeeper::schedule()
{
    if (m_stopped)
        return;
    m_task = Task::waiting;
    // Replacing the handle restarts the short wait, while a running deadline is left alone. With
    // changes at 0, 1000, 2000, 3000 and 4000 ms the short wait would end at 5500, so the deadline
    // writes at 5000.
    m_timer = m_timers.singleShot(saveDelayMs, [this] { fire(); });
    if (!m_deadline)
        m_deadline = m_timers.singleShot(maxSaveDelayMs, [this] { fire(); });
}

void NoteDraftKeeper::fire()
{
    if (m_task != Task::waiting)
        return;
    m_task = Task::ran;
    // Both timers are this one write; the handles may be dropped from inside their own timeout.
    m_timer.reset();
    m_deadline.reset();
    save(false);
}

bool NoteDraftKeeper::isPending() const
{
    return m_task == Task::waiting;
}

void NoteDraftKeeper::cancel()
{
    m_timer.reset();
    m_deadline.reset();
    if (m_task != Task::none)
        m_task = Task::cancelled;
}

void NoteDraftKeeper::save(bool now)
{
    if (!sessionAlive())
        return;
    DraftStore &store = m_session.draftStore();
    // Only the latest write's answer says whether what the panel holds now is kept.
    const quint64 serial = ++m_writeSerial;
    if (m_source.isWorthKeeping()) {
        if (now)
            tell(serial, store.saveDraftNow(m_source.draft()));
        else if (m_source.written && m_source.context)
            store.saveDraft(m_source.draft(), m_source.context, [this, serial](bool kept) { tell(serial, kept); });
        else
            store.saveDraft(m_source.draft());
        return;
    }
    const QString savePath = m_session.context().savePath();
    if (now)
        store.clearDraftNow(savePath, m_noteID);
    else
        store.clearDraft(savePath, m_noteID);
    // Nothing worth keeping is at risk, whatever became of the old draft.
    tell(serial, true);
}

void NoteDraftKeeper::tell(quint64 serial, bool kept)
{
    // If write 1 answers after write 2 began, 1 no longer matches the serial and the listener
    // hears nothing of it.
    if (serial == m_writeSerial && m_source.written)
        m_source.written(kept);
}

void NoteDraftKeeper::flush()
{
    if (m_session.didFinishSave())
        return;
    cancel();
    save(true);
}

void NoteDraftKeeper::discard()
{
    m_session.draftStore().clearDraft(m_session.context().savePath(), m_noteID);
}

void NoteDraftKeeper::start()
{
    m_session.setFlushDraft([this] { flush(); });
}

void NoteDraftKeeper::stop()
{
    if (m_stopped)
        return;
    if (!sessionAlive()) {
        // Nothing can be flushed without the session's folder and store.
        m_timer.reset();
        m_deadline.reset();
        m_stopped = true;
        return;
    }
    // Task::ran counts too: the deferred write was asked for, but the values are written again at
    // once. After cancel(), or once the note is saved, nothing is written here.
    const bool pending = m_task == Task::waiting || m_task == Task::ran;
    if (pending && !m_session.didFinishSave()) {
        cancel();
        save(true);
    }
    cancel();
    m_session.setFlushDraft({});
    m_stopped = true;
}

} // namespace quillane
