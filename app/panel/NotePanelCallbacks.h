#pragma once

#include "app/panel/NotePanelSubmission.h"

#include <functional>
#include <optional>

class QWidget;

namespace quillane {

class NotePanelSession;
struct RecentNote;

// What the panel content may ask of the window that hosts it. Every callback holds the window
// controller weakly: once the controller is gone they do nothing. Each may be left empty.
struct NotePanelCallbacks
{
    // The user pressed Save with a complete note.
    std::function<void(const NotePanelSubmission &)> save;
    // The user cancelled; ignored while a save runs or is being prepared.
    std::function<void()> cancel;
    // The height the content wants (already bounded by the content); the top edge stays put.
    std::function<void(int height)> heightChange;
    // Forget the size the user chose and go back to the automatic size.
    std::function<void()> resetSize;
    // Let the user pick another folder for the note.
    std::function<void()> chooseFolder;
};

// Makes the panel content for one window: the note being amended (absent for a new note), the
// callbacks above and the session the content shares with the window. The window takes
// ownership of the returned widget.
using NotePanelFactory = std::function<QWidget *(const std::optional<RecentNote> &editingNote,
                                                 const NotePanelCallbacks &callbacks, NotePanelSession &session)>;

} // namespace quillane
