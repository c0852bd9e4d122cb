#include "app/panel/NotePanelContent.h"

#include <QVBoxLayout>

namespace quillane {

NotePanelContent::NotePanelContent(const std::optional<RecentNote> &editingNote,
                                   NoteCreationPanel::Callbacks callbacks, NotePanelSession &session, QWidget *parent)
    : NotePanelContent(std::make_unique<NoteCreationPanel>(editingNote, std::move(callbacks), session),
                       NoteCreationPanelView::defaultControls(), parent)
{
}

NotePanelContent::NotePanelContent(std::unique_ptr<NoteCreationPanel> panel, NoteCreationPanelView::Controls controls,
                                   QWidget *parent)
    : QWidget(parent)
    , m_panel(std::move(panel))
    , m_view(new NoteCreationPanelView(*m_panel, std::move(controls), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
}

NotePanelContent::~NotePanelContent()
{
    // The draft first, while every value is still there; then the widgets, then the model.
    m_panel->disappear();
    delete m_view;
}

} // namespace quillane
