#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

class NotePanelSession;
class OneShotTimer;
class TimerFactory;
struct NoteDraft;

// Keeps the draft of the note on one panel in the session's draft store, so that a crash or a
// closed panel loses no text: written a moment after the last change, and no later than a few
// seconds after the first change not yet written however fast the typing; at once when the panel
// closes or the application quits; removed while the panel holds nothing worth keeping.
// Main thread only.
class NoteDraftKeeper
{
public:
    // What the panel holds, read when the draft is written.
    struct Source
    {
        // Whether the values differ from what the panel opened with (else the draft goes).
        std::function<bool()> isWorthKeeping;
        std::function<NoteDraft()> draft;
        // Told, on the main thread, whether the latest write kept what the panel holds; absent:
        // nobody listens. `context` is the object the keeper lives in: an answer that comes after
        // it has gone is dropped.
        std::function<void(bool kept)> written = {};
        QObject *context = nullptr;
    };

    static constexpr int saveDelayMs = 1500;
    // A steady typist never pauses for saveDelayMs: without a bound, a crash after a paragraph
    // typed in one go would find nothing of it written.
    static constexpr int maxSaveDelayMs = 5000;

    // `noteID` is the amended note's, absent for a new note: with the save folder it keys the draft.
    NoteDraftKeeper(NotePanelSession &session, TimerFactory &timers, std::optional<QUuid> noteID, Source source);
    ~NoteDraftKeeper();

    // The draft stored for this panel's folder and note, if any.
    std::optional<NoteDraft> storedDraft() const;

    // A value changed: the draft is written after saveDelayMs unless another change comes first,
    // and in any case maxSaveDelayMs after the first change since the last write.
    void schedule();
    bool isPending() const;
    void cancel();
    // Writes the draft, or removes it when there is nothing worth keeping; `now` waits for the store.
    void save(bool now);
    // The session's hook: writes at once unless the note has been saved.
    void flush();
    // Removes the stored draft (its values are no longer wanted).
    void discard();

    // The panel is on screen: the session can flush the draft from now on.
    void start();
    // The panel is going away: a pending draft is written now, and nothing is scheduled after.
    void stop();

private:
    bool sessionAlive() const { return !m_sessionAlive.isNull(); }
    void fire();
    void tell(quint64 serial, bool kept);

    NotePanelSession &m_session;
    QPointer<NotePanelSession> m_sessionAlive; // the window may end the session first
    TimerFactory &m_timers;
    std::optional<QUuid> m_noteID;
    Source m_source;
    std::unique_ptr<OneShotTimer> m_timer;
    std::unique_ptr<OneShotTimer> m_deadline; // armed by the first change since the last write
    // The pending save: none, waiting, already run (still flushed on closing) or cancelled.
    enum class Task { none, waiting, ran, cancelled };
    Task m_task = Task::none;
    bool m_stopped = false;
    quint64 m_writeSerial = 0;
};

} // namespace quillane
