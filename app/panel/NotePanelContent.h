#pragma once

#include "app/panel/NoteCreationPanel.h"
#include "app/panel/NoteCreationPanelView.h"

#include <QWidget>

#include <memory>

namespace quillane {

// What the panel window hosts: one note's model and its widgets, made together and ended
// together. Going away, it writes a pending draft before any widget is gone.
class NotePanelContent : public QWidget
{
    Q_OBJECT

public:
    NotePanelContent(const std::optional<RecentNote> &editingNote, NoteCreationPanel::Callbacks callbacks,
                     NotePanelSession &session, QWidget *parent = nullptr);
    NotePanelContent(std::unique_ptr<NoteCreationPanel> panel, NoteCreationPanelView::Controls controls,
                     QWidget *parent = nullptr);
    ~NotePanelContent() override;

    NoteCreationPanel &panel() const { return *m_panel; }
    NoteCreationPanelView &view() const { return *m_view; }

private:
    std::unique_ptr<NoteCreationPanel> m_panel;
    NoteCreationPanelView *m_view;
};

} // namespace quillane
