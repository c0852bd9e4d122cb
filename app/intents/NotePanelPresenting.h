#pragma once

#include "app/requests/NotePanelPrefill.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace quillane {

// What the intents need of whoever shows the note panel (the application's delegate). Main
// thread only.
class NotePanelPresenting
{
public:
    virtual ~NotePanelPresenting() = default;

    virtual bool isNotePanelVisible() const = 0;
    // The recent note the visible panel amends; nothing for a new note or no panel.
    virtual std::optional<QUuid> editingNoteID() const = 0;
    // The folder picker is open, waiting for a folder; it carries the prefill it was opened with.
    virtual bool isFolderPickerVisible() const = 0;
    // Raises the application with the caller's activation token (empty when it gave none), so the
    // window manager lets the panel take the focus.
    virtual void bringForward(const QString &activationToken) = 0;
    // With a folder: resolves its matter and opens the panel prefilled (an unresolvable folder
    // ends in the application's own message). Without one: the folder picker, offering the
    // suggested folder. Returns at once.
    virtual void openNotePanel(const std::optional<QUrl> &folder, const std::optional<QUrl> &suggestedFolder,
                               const NotePanelPrefill &prefill) = 0;
    // Brings the settings window forward, making it first when needed.
    virtual void showSettingsWindow() = 0;
};

} // namespace quillane
