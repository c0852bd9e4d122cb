#pragma once

#include "Vellumcraft/MatterContext.h"
#include "app/panel/SaveFeedback.h"
#include "app/storage/SaveResult.h"

#include <QCoreApplication>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillane {

class NotificationWindowController;
class Workspace;

// The toast that reports how a save from the note panel ended: on success "Saved …" with "Open"
// and "Show", on failure the error and its suggestion, staying until closed.
class SaveToast
{
    Q_DECLARE_TR_FUNCTIONS(SaveToast)

public:
    // Longest file name shown whole, and how much of each end a longer one keeps.
    static constexpr int longestWholeName = 44;
    static constexpr int keptAtEachEnd = 21;

    // The name cut to its first and last 21 characters around "…" when it has more than 44;
    // characters as a reader sees them, so a letter with its accents or a pair of code units is
    // never split.
    static QString shortenedFileName(const QString &fileName);
    // "Saved <name>" without a context; "Saved to <where>" with one, where the note stands; "Saved
    // <name>, but its folder was moved out of the matter …" when it no longer lies in the matter.
    static QString successMessage(const QUrl &savedURL, const std::optional<MatterContext> &context);
    // The error's description, or "The note couldn't be saved." when it has none.
    static QString failureMessage(const SaveError &error);

    // Shows the toast for a save's outcome next to the panel's frame.
    static void show(NotificationWindowController &toasts, Workspace &workspace, const SaveResult &result,
                     const SaveFeedback &feedback);
};

} // namespace quillane
