/*
 * Turns a save error into the alert offering ways out of it, or into nothing when its kind has
 * none here. The order of the buttons matters: QtPanelDialogs makes the first one the default and
 * maps cancel to Escape.
 */
#include "app/panel/SaveFailureAlert.h"

#include <QCoreApplication>

namespace quillane {

QString SaveFailureAlert::title(Button button)
{
    switch (button) {
    case Button::allowAccess:
        return tr("Allow Access\u2026");
    case Button::saveElsewhere:
        return tr("Save to Another Folder\u2026");
    case Button::saveAsNewNote:
        return tr("Save as New Note");
    case Button::replaceNote:
        return tr("Replace Changed Note");
    case Button::cancel:
        return tr("Cancel");
    }
    return {};
}

std::optional<SaveFailureAlert> SaveFailureAlert::forError(const SaveError &error, bool mayOfferAccess,
                                                           bool canGrantAccess)
{
    switch (error.kind()) {
    case SaveError::Kind::folderMissing:
    case SaveError::Kind::readOnlyFolder:
    case SaveError::Kind::permissionDenied:
    case SaveError::Kind::noteChanged:
        break;
    // The caller gets no alert for these kinds and has to report the failure some other way.
    case SaveError::Kind::pdfGenerationFailed:
    case SaveError::Kind::fileWriteFailed:
    case SaveError::Kind::invalidContext:
    case SaveError::Kind::folderUnreadable:
    case SaveError::Kind::folderBusy:
        return std::nullopt;
    }

    SaveFailureAlert alert;
    const QString description = error.errorDescription();
    alert.message = description.isEmpty() ? tr("The note couldn't be saved.") : description;
    alert.informativeText = error.recoverySuggestion();
    if (error.kind() == SaveError::Kind::noteChanged) {
        // The safe way first: a new note loses nothing on either side.
        alert.buttons = {Button::saveAsNewNote, Button::replaceNote, Button::cancel};
        return alert;
    }
    // With permissionDenied and both flags true the buttons are allowAccess, saveElsewhere,
    // cancel; if either flag is false, or for a missing or read-only folder, saveElsewhere moves
    // up and becomes the default.
    if (error.kind() == SaveError::Kind::permissionDenied && mayOfferAccess && canGrantAccess)
        alert.buttons.append(Button::allowAccess);
    alert.buttons.append(Button::saveElsewhere);
    alert.buttons.append(Button::cancel);
    return alert;
}

} // namespace quillane
