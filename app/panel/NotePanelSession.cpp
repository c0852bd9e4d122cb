#include "app/panel/NotePanelSession.h"

#include "app/storage/DraftStore.h"

namespace quillane {

NotePanelSession::NotePanelSession(const MatterContext &context, const std::optional<QUuid> &editingNoteID,
                                   const NotePanelPrefill &prefill, DraftStore &draftStore, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_editingNoteID(editingNoteID)
    , m_prefill(editingNoteID ? NotePanelPrefill{} : prefill)
    , m_draftStore(draftStore)
{
}

void NotePanelSession::setSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    emit isSavingChanged(saving);
}

void NotePanelSession::setSaveHeld(bool held)
{
    if (m_isSaveHeld == held)
        return;
    m_isSaveHeld = held;
    emit isSaveHeldChanged(held);
}

void NotePanelSession::setPreparingSave(bool preparing)
{
    if (m_isPreparingSave == preparing)
        return;
    m_isPreparingSave = preparing;
    emit isPreparingSaveChanged(preparing);
}

void NotePanelSession::setHasManualSize(bool manual)
{
    if (m_hasManualSize == manual)
        return;
    m_hasManualSize = manual;
    emit hasManualSizeChanged(manual);
}

void NotePanelSession::changeContext(const MatterContext &context)
{
    const QString oldSavePath = m_context.savePath();
    // What is on screen goes to disk under the old key first, so the move below carries it.
    if (m_flushDraft)
        m_flushDraft();
    const QString newSavePath = context.savePath();
    // Blocking: no autosave may land under either key until the draft has moved.
    m_draftStore.moveDraft(oldSavePath, m_editingNoteID, newSavePath, m_editingNoteID, context.matterRootPath());
    m_context = context;
    emit contextChanged(m_context);
}

} // namespace quillane
