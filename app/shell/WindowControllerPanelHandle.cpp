/*
 * Answers each question about the note panel by asking the owned window controller at the time of
 * the call, so no copy of its state can go stale here. The window, the session and the edited note
 * may each be absent, and the answer is then false, an empty optional or a null pointer.
 */
#include "app/shell/WindowControllerPanelHandle.h"

#include "app/panel/NoteCreationWindowController.h"
#include "app/panel/NotePanelSession.h"
#include "app/panel/NotePanelWindow.h"

namespace quillane {

WindowControllerPanelHandle::WindowControllerPanelHandle(std::unique_ptr<NoteCreationWindowController> controller)
    : m_controller(std::move(controller))
{
}

// Defined here because unique_ptr needs the controller's complete type to delete it, and the
// header only declares it.
WindowControllerPanelHandle::~WindowControllerPanelHandle() = default;

bool WindowControllerPanelHandle::isVisible() const
{
    return m_controller->window() && m_controller->window()->isVisible();
}

void WindowControllerPanelHandle::bringToFront()
{
    m_controller->bringToFront();
}

std::optional<QUrl> WindowControllerPanelHandle::saveFolder() const
{
    if (!m_controller->session())
        return std::nullopt;
    return m_controller->session()->context().saveURL;
}

std::optional<QUuid> WindowControllerPanelHandle::editingNoteID() const
{
    if (const auto &note = m_controller->editingNote())
        return note->id;
    return std::nullopt;
}

void WindowControllerPanelHandle::flushDraft()
{
    // Applies a save that has finished; one still running is waited for, a while, as the
    // application ends (ApplicationShell::terminate).
    m_controller->prepareToQuit(QDeadlineTimer(0));
}

// The rectangle includes the title bar and borders. A hidden window gives nothing here, although
// window() still returns it.
std::optional<QRect> WindowControllerPanelHandle::frame() const
{
    if (const QWidget *window = m_controller->window(); window && window->isVisible())
        return window->frameGeometry();
    return std::nullopt;
}

QWidget *WindowControllerPanelHandle::window() const
{
    return m_controller->window();
}

} // namespace quillane
