#pragma once

#include <functional>
#include <optional>

class QWidget;

namespace quillane {

class NotePanelSession;
struct RecentNote;

// Makes the panel content for one window: the note being amended (absent for a new note) and the
// session the content shares with the window, whose request signals carry what the content asks of
// the window. The window takes ownership of the returned widget.
using NotePanelFactory =
    std::function<QWidget *(const std::optional<RecentNote> &editingNote, NotePanelSession &session)>;

} // namespace quillane
