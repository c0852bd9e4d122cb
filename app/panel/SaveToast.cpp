/*
 * Turns a save's result into the text and buttons of a toast. A failure shows the error, with its
 * suggestion if it has one, and no buttons; a success names the file or the place it was saved to
 * and offers two actions on it. The message functions only build text, and show() alone passes it
 * to the toast window.
 */
#include "app/panel/SaveToast.h"

#include "Vellumcraft/MatterContext.h"
#include "app/storage/FileNoteManager.h"
#include "app/toast/NotificationWindowController.h"
#include "platform/core/VisibleText.h"
#include "platform/desktop/Workspace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace quillane {

QString SaveToast::shortenedFileName(const QString &fileName)
{
    QList<qsizetype> boundaries; // start of each grapheme cluster, then the end
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, fileName);
    finder.toStart();
    for (qsizetype at = finder.position(); at != -1; at = finder.toNextBoundary())
        boundaries.append(at);
    // The end is stored as a boundary too, so an empty name, with the single boundary 0, counts as
    // zero clusters and is returned whole.
    const qsizetype graphemes = boundaries.size() - 1;
    if (graphemes <= longestWholeName)
        return fileName;
    // With 50 clusters the head ends at boundaries[21] and the tail starts at boundaries[29], so
    // 43 characters remain, the ellipsis included.
    const qsizetype headEnd = boundaries[keptAtEachEnd];
    const qsizetype tailStart = boundaries[graphemes - keptAtEachEnd];
    return fileName.left(headEnd) + QStringLiteral("\u2026") + fileName.mid(tailStart);
}

QString SaveToast::successMessage(const QUrl &savedURL, const std::optional<MatterContext> &context)
{
    const QString name = QFileInfo(savedURL.toLocalFile()).fileName();
    if (!context)
        return tr("Saved %1").arg(VisibleText::of(shortenedFileName(name)));
    // Named where the note stands: its folder may have been moved from under its name meanwhile.
    if (const std::optional<MatterContext> placed = FileNoteManager::placedContext(*context, savedURL))
        return tr("Saved to %1").arg(VisibleText::of(placed->saveLocationText()));
    return tr("Saved %1, but its folder was moved out of the matter while it was being saved")
        .arg(VisibleText::of(shortenedFileName(name)));
}

QString SaveToast::failureMessage(const SaveError &error)
{
    const QString description = error.errorDescription();
    return description.isEmpty() ? tr("The note couldn't be saved.") : description;
}

void SaveToast::show(NotificationWindowController &toasts, Workspace &workspace, const SaveResult &result,
                     const SaveFeedback &feedback)
{
    if (!result.ok()) {
        const QString suggestion = result.error().recoverySuggestion();
        toasts.show(failureMessage(result.error()), suggestion.isEmpty() ? std::nullopt : std::optional(suggestion),
                    false, {}, feedback.panelFrame);
        return;
    }
    const QUrl saved = result.value();
    // The button actions run after this function has returned, so they hold a pointer and a copy
    // of the URL; the workspace has to outlive the toast.
    Workspace *desktop = &workspace;
    toasts.show(successMessage(saved, feedback.context), std::nullopt, true,
                {{tr("Open"), [desktop, saved] { desktop->open(saved); }},
                 {tr("Show"), [desktop, saved] { desktop->reveal(saved); }}},
                feedback.panelFrame);
}

} // namespace quillane
