#pragma once

#include <QRect>
#include <QUrl>
#include <QUuid>

#include <optional>

class QWidget;

namespace quillane {

// The open note panel as the funnel sees it. The real one wraps the panel's window controller;
// tests give their own.
class NotePanelHandle
{
public:
    virtual ~NotePanelHandle() = default;

    virtual bool isVisible() const = 0;
    // Activates the panel and gives it the keyboard.
    virtual void bringToFront() = 0;
    // The save folder of the panel's current matter; nothing when the panel has no session.
    virtual std::optional<QUrl> saveFolder() const = 0;
    // The recent note being amended; nothing for a new note.
    virtual std::optional<QUuid> editingNoteID() const = 0;
    // Writes the panel's unsaved text to the draft store before returning.
    virtual void flushDraft() = 0;
    // Where the panel is on screen, so that a toast about it can keep clear of it.
    virtual std::optional<QRect> frame() const { return std::nullopt; }
    // The panel's window, which takes the keys typed on the way to it; none when there is no window.
    virtual QWidget *window() const { return nullptr; }
};

} // namespace quillane
