/*
 * Puts a window controller behind the NotePanelHandle interface, so that code holding the
 * interface needs to know nothing of the controller.
 */
#pragma once

#include "app/shell/NotePanelHandle.h"

#include <memory>

namespace quillane {

class NoteCreationWindowController;

// The real note panel behind the funnel: its window controller, which the handle owns.
class WindowControllerPanelHandle final : public NotePanelHandle
{
public:
    // The controller must not be null: the methods dereference it unchecked.
    explicit WindowControllerPanelHandle(std::unique_ptr<NoteCreationWindowController> controller);
    ~WindowControllerPanelHandle() override;

    bool isVisible() const override;
    void bringToFront() override;
    std::optional<QUrl> saveFolder() const override;
    std::optional<QUuid> editingNoteID() const override;
    void flushDraft() override;
    std::optional<QRect> frame() const override;
    QWidget *window() const override;

    // The reference is good only while this handle lives, since the controller is destroyed with
    // it.
    NoteCreationWindowController &controller() const { return *m_controller; }

private:
    std::unique_ptr<NoteCreationWindowController> m_controller;
};

} // namespace quillane
