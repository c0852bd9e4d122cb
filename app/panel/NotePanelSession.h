#pragma once

#include "Vellumcraft/MatterContext.h"
#include "app/panel/NotePanelSubmission.h"
#include "app/requests/NotePanelPrefill.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

namespace quillane {

class DraftStore;

// The live state of one open note panel, shared by its window controller and its view, and the
// road between them: the panel asks its window for a save, a close or a size through the request
// signals, which the window controller connects (and which the content, whatever it is, can reach).
// Main thread only. Each observable property has its own change signal.
class NotePanelSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSaving READ isSaving WRITE setSaving NOTIFY isSavingChanged)
    Q_PROPERTY(bool isSaveHeld READ isSaveHeld WRITE setSaveHeld NOTIFY isSaveHeldChanged)
    Q_PROPERTY(bool isPreparingSave READ isPreparingSave WRITE setPreparingSave NOTIFY isPreparingSaveChanged)
    Q_PROPERTY(bool hasManualSize READ hasManualSize WRITE setHasManualSize NOTIFY hasManualSizeChanged)

public:
    // A prefill never overrides an amended note: with an editingNoteID the empty prefill is kept.
    NotePanelSession(const MatterContext &context, const std::optional<QUuid> &editingNoteID,
                     const NotePanelPrefill &prefill, DraftStore &draftStore, QObject *parent = nullptr);

    // True exactly while a background save runs (set by the window controller).
    bool isSaving() const { return m_isSaving; }
    void setSaving(bool saving);
    // True while a save has gone unanswered for a while (a folder that stopped answering): the
    // panel says so and may be put away, the save going on without it (set by the window controller).
    bool isSaveHeld() const { return m_isSaveHeld; }
    void setSaveHeld(bool held);
    // True exactly while the panel waits for the assistant's description before submitting.
    bool isPreparingSave() const { return m_isPreparingSave; }
    void setPreparingSave(bool preparing);
    // Whether a panel size the user chose is in force.
    bool hasManualSize() const { return m_hasManualSize; }
    void setHasManualSize(bool manual);

    const MatterContext &context() const { return m_context; }
    // Moves the session and its stored draft to another folder: flushes what is on screen under
    // the old key, re-keys the draft (waiting for the store), then publishes the new context, so
    // that the next autosave can't leave a second draft behind.
    void changeContext(const MatterContext &context);

    const std::optional<QUuid> &editingNoteID() const { return m_editingNoteID; }
    const NotePanelPrefill &prefill() const { return m_prefill; }
    DraftStore &draftStore() const { return m_draftStore; }

    // Set once a save has succeeded; never goes back. The panel's draft flush writes nothing then.
    bool didFinishSave() const { return m_didFinishSave; }
    void markSaveFinished() { m_didFinishSave = true; }

    // Set by the panel while it is shown: writes the pending draft synchronously.
    const std::function<void()> &flushDraft() const { return m_flushDraft; }
    void setFlushDraft(std::function<void()> flush) { m_flushDraft = std::move(flush); }

signals:
    void isSavingChanged(bool isSaving);
    void isSaveHeldChanged(bool isSaveHeld);
    void isPreparingSaveChanged(bool isPreparingSave);
    void hasManualSizeChanged(bool hasManualSize);
    void contextChanged(const quillane::MatterContext &context);

    // --- The panel's requests to its window ---------------------------------------------------
    // The user pressed Save with a complete note.
    void saveRequested(const quillane::NotePanelSubmission &submission);
    // The user cancelled; the panel asks only while no save runs or is being prepared, or while a
    // held save runs, which goes on without the panel.
    void cancelRequested();
    // The height the content wants (already bounded by the content); the top edge stays put.
    void heightChangeRequested(int height);
    // Forget the size the user chose and go back to the automatic size.
    void resetSizeRequested();
    // Let the user pick another folder for the note.
    void chooseFolderRequested();

private:
    bool m_isSaving = false;
    bool m_isSaveHeld = false;
    bool m_isPreparingSave = false;
    bool m_hasManualSize = false;
    MatterContext m_context;
    std::optional<QUuid> m_editingNoteID;
    bool m_didFinishSave = false;
    std::function<void()> m_flushDraft;
    NotePanelPrefill m_prefill;
    DraftStore &m_draftStore;
};

} // namespace quillane
