#pragma once

#include "app/panel/NoteCreationPanel.h"
#include "app/panel/NoteCreationPanelView.h"
#include "app/panel/NotePanelFactory.h"

#include <QWidget>

#include <memory>

namespace quillane {

// What the panel window hosts: one note's model and its widgets, made together and ended
// together. Going away, it writes a pending draft before any widget is gone.
class NotePanelContent : public QWidget
{
    Q_OBJECT

public:
    NotePanelContent(const std::optional<RecentNote> &editingNote, NotePanelSession &session,
                     QWidget *parent = nullptr);
    NotePanelContent(std::unique_ptr<NoteCreationPanel> panel, NoteCreationPanelView::Controls controls,
                     QWidget *parent = nullptr);
    ~NotePanelContent() override;

    // What the panel window is given to make its content: the panel over the given services and
    // controls (the shared ones and the editor library's when left empty).
    static NotePanelFactory factory(NoteCreationPanel::Services services, NoteCreationPanelView::Controls controls,
                                    std::function<void()> openNotePanelSettings = {},
                                    std::function<void()> openAssistantSettings = {});
    // The application's: the shared services, the assistant and dictation. "Edit Snippets…" runs
    // `openNotePanelSettings`, the assistant's way to its servers `openAssistantSettings`; the panel
    // can't reach the settings window itself, which sits above it.
    static NotePanelFactory factory(std::function<void()> openNotePanelSettings,
                                    std::function<void()> openAssistantSettings = {});

    NoteCreationPanel &panel() const { return *m_panel; }
    NoteCreationPanelView &view() const { return *m_view; }

protected:
    // The window closing ends the panel: its draft is flushed and late answers are dropped.
    void hideEvent(QHideEvent *event) override;

private:
    std::unique_ptr<NoteCreationPanel> m_panel;
    NoteCreationPanelView *m_view;
};

} // namespace quillane
