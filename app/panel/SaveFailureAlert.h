#pragma once

#include "app/storage/SaveError.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <optional>

namespace quillane {

// The alert that offers a way out of a folder the note couldn't be saved in, or of an amended
// note that changed on disk while the panel had it open.
struct SaveFailureAlert
{
    enum class Button { allowAccess, saveElsewhere, saveAsNewNote, replaceNote, cancel };

    QString message;         // the error's description
    QString informativeText; // its recovery suggestion, or empty
    QList<Button> buttons;   // in order; the first is the default

    static QString title(Button button);

    // The alert for a missing, read-only or protected folder, and for a changed note (saved as a
    // new note, or replacing the changed one; either keeps the panel's text); none for the failures
    // that go back to the opener as a toast. "Allow Access…" only for a protected folder, when this attempt may
    // offer it and the system can grant access through a folder dialog at all.
    static std::optional<SaveFailureAlert> forError(const SaveError &error, bool mayOfferAccess, bool canGrantAccess);

    friend bool operator==(const SaveFailureAlert &, const SaveFailureAlert &) = default;

    Q_DECLARE_TR_FUNCTIONS(SaveFailureAlert)
};

} // namespace quillane
