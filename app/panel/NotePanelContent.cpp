/*
 * Builds the widget that the panel window hosts and ends its model and view in a fixed order. Both
 * factory() overloads return a callable that makes a panel, wraps it in a content widget and
 * attaches the two settings actions to its view; the shorter overload adds the assistant and
 * dictation controls, then calls the other. The view is built on a reference to the panel, so the
 * panel is made first and goes last.
 */
#include "app/panel/NotePanelContent.h"

#include "app/assistant/DictationPart.h"
#include "app/assistant/LazySpeechEngine.h"

#include <QVBoxLayout>

namespace quillane {

NotePanelContent::NotePanelContent(const std::optional<RecentNote> &editingNote, NotePanelSession &session,
                                   QWidget *parent)
    : NotePanelContent(std::make_unique<NoteCreationPanel>(editingNote, session),
                       NoteCreationPanelView::defaultControls(), parent)
{
}

NotePanelContent::NotePanelContent(std::unique_ptr<NoteCreationPanel> panel, NoteCreationPanelView::Controls controls,
                                   QWidget *parent)
    : QWidget(parent), m_panel(std::move(panel)), m_view(new NoteCreationPanelView(*m_panel, std::move(controls), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
}

NotePanelFactory NotePanelContent::factory(NoteCreationPanel::Services services,
                                           NoteCreationPanelView::Controls controls,
                                           std::function<void()> openNotePanelSettings,
                                           std::function<void()> openAssistantSettings)
{
    // Everything is captured by value, since the callable outlives this call and can run more than
    // once; each panel gets its own copy of the controls.
    return [services, controls, openNotePanelSettings, openAssistantSettings](
               const std::optional<RecentNote> &editingNote, NotePanelSession &session) -> QWidget * {
        auto *content = new NotePanelContent(std::make_unique<NoteCreationPanel>(editingNote, session, services),
                                             controls);
        content->view().onEditSnippets = openNotePanelSettings;
        content->view().onOpenAssistantSettings = openAssistantSettings;
        return content;
    };
}

NotePanelFactory NotePanelContent::factory(std::function<void()> openNotePanelSettings,
                                           std::function<void()> openAssistantSettings)
{
    NoteCreationPanelView::Controls controls = NoteCreationPanelView::defaultControls();
    controls.assistant = [] { return &NoteAssistant::shared(); };
    controls.dictation = [] {
        // One recogniser for the application: its part and model are loaded at the first dictation
        // and kept.
        static auto *engine = new LazySpeechEngine([] { return DictationPart::makeEngine(); });
        return std::make_unique<DictationController>(*engine, [] { return DictationPart::makeAudioInput(); });
    };
    return factory(NoteCreationPanel::Services(), controls, std::move(openNotePanelSettings),
                   std::move(openAssistantSettings));
}

// A hide event also comes when only this widget or a parent inside the window is hidden; the test
// of the window's own visibility leaves the panel running then.
void NotePanelContent::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden because its window closed (the panel window is never minimised).
    if (window() && !window()->isVisible() && m_panel->hasAppeared())
        m_panel->disappear();
}

NotePanelContent::~NotePanelContent()
{
    // The draft first, while every value is still there; then the widgets, then the model.
    m_panel->disappear();
    // Left to QWidget's destructor, the child view would be deleted after m_panel, on which it was
    // built. Deleting it here also takes it off the child list, so it isn't deleted twice.
    delete m_view;
}

} // namespace quillane
