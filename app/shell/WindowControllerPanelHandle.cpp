#include "app/shell/WindowControllerPanelHandle.h"

#include "app/panel/NoteCreationWindowController.h"
#include "app/panel/NotePanelSession.h"
#include "app/panel/NotePanelWindow.h"

namespace quillane {

WindowControllerPanelHandle::WindowControllerPanelHandle(std::unique_ptr<NoteCreationWindowController> controller)
    : m_controller(std::move(controller))
{
}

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
    // Waits for a save that is moving files, so quitting never leaves a note half moved.
    m_controller->prepareToQuit();
}

std::optional<QRect> WindowControllerPanelHandle::frame() const
{
    if (const QWidget *window = m_controller->window(); window && window->isVisible())
        return window->frameGeometry();
    return std::nullopt;
}

} // namespace quillane
