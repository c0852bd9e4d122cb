/*
 * Builds the save errors that carry details and turns an error of any kind into two user-facing
 * texts. The factories here set the kind first and then fill the optional fields that belong to
 * it. Both text methods switch on that kind, but only the description also looks at the stored
 * details.
 */
#include "app/storage/SaveError.h"

namespace quillane {

// With no reason given, the description falls back to a general sentence. A reason that is given
// is shown as it stands, even when it is empty.
SaveError SaveError::pdfGenerationFailed(std::optional<QString> reason)
{
    SaveError e(Kind::pdfGenerationFailed);
    e.m_reason = std::move(reason);
    return e;
}

// The error's description is copied into the reason, so errorDescription() shows it without
// looking at the PDF error itself.
SaveError SaveError::pdfGenerationFailed(PDFGenerationError error)
{
    SaveError e(Kind::pdfGenerationFailed);
    e.m_reason = error.description();
    e.m_pdfError = error;
    return e;
}

SaveError SaveError::fileWriteFailed(FileError error)
{
    SaveError e(Kind::fileWriteFailed);
    e.m_error = std::move(error);
    return e;
}

QString SaveError::errorDescription() const
{
    switch (m_kind) {
    case Kind::pdfGenerationFailed:
        return m_reason ? *m_reason : tr("The PDF couldn't be created.");
    case Kind::fileWriteFailed: {
        // fileWriteFailed() always stores an error, so the empty string only keeps this from
        // reading an absent optional.
        const QString underlying = m_error ? m_error->description : QString();
        // Any slash counts, not just one in a real path: "Disk full" is appended to the message,
        // while "I/O error" gives the general sentence.
        if (underlying.contains(QLatin1Char('/')))
            return tr("The note couldn't be saved.");
        return tr("The note couldn't be saved: %1").arg(underlying);
    }
    case Kind::invalidContext:
        return tr("There's no folder to save this note in.");
    case Kind::folderMissing:
        return tr("The save folder is no longer there.");
    case Kind::folderUnreadable:
        return tr("The save folder couldn't be read, so the note number can't be worked out.");
    case Kind::readOnlyFolder:
        return tr("The save folder is read-only.");
    case Kind::permissionDenied:
        return tr("The system didn't let Quillane save in this folder.");
    case Kind::folderBusy:
        return tr("The save folder is busy: another save into it hasn't finished.");
    case Kind::noteChanged:
        return tr("The note was changed on disk after it was opened here.");
    }
    // Reached only if the kind matches no case. Without a default label, compilers can warn when a
    // new kind is left out of the switch.
    return {};
}

QString SaveError::recoverySuggestion() const
{
    // The kind alone decides the advice, so two errors of one kind with different details get the
    // same text.
    switch (m_kind) {
    case Kind::pdfGenerationFailed:
        return QStringLiteral(
            "Try saving again, or save as Markdown. Very long notes or unusual formatting can cause this.");
    case Kind::fileWriteFailed:
        return tr("Check that the folder is available and has free space, then save again.");
    case Kind::invalidContext:
        return tr("Choose a folder for the note, then save again.");
    case Kind::folderMissing:
        return QStringLiteral(
            "It may have been moved, renamed or deleted, or its drive disconnected. Save to another folder, or reconnect the drive and try again.");
    case Kind::folderUnreadable:
        return tr("If it's on a network drive, check the connection, then save again.");
    case Kind::readOnlyFolder:
        return QStringLiteral(
            "You don't have permission to add files there, or the drive is read-only. Save to another folder.");
    case Kind::permissionDenied:
        return QStringLiteral(
            "Folders on network drives, or protected by the system's security settings, can refuse new files. Save to another folder, or ask for access to this one.");
    case Kind::folderBusy:
        return tr("If it's on a network drive, check the connection. Wait a moment, then save again.");
    case Kind::noteChanged:
        return QStringLiteral(
            "Replacing it would undo that change. Save this text as a new note, or replace the changed note with it.");
    }
    return {};
}

} // namespace quillane
