#pragma once

#include "Vellumcraft/PDFGenerationError.h"
#include "platform/core/FileSystem.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace quillane {

// Why a note was not saved, with the texts that explain it to the user.
class SaveError
{
    Q_DECLARE_TR_FUNCTIONS(SaveError)

public:
    enum class Kind {
        pdfGenerationFailed, // the PDF writer failed; carries its reason when it gave one
        fileWriteFailed,     // writing, staging or moving failed; carries the file error
        invalidContext,      // there is no folder to save in (reported by the note window)
        folderMissing,       // the save folder does not exist or is not a folder
        folderUnreadable,    // the save folder can't be listed to work out the note number
        readOnlyFolder,      // the folder's volume is read-only, or the folder is not writable
        permissionDenied,    // the system refused access to the folder
        folderBusy,          // another save into the folder held it for longer than a save waits
        noteChanged,         // the amended note's files changed after the amendment began
    };

    static SaveError pdfGenerationFailed(std::optional<QString> reason = std::nullopt);
    // The note library's PDF writer failed: its error is kept, and its description is the reason.
    static SaveError pdfGenerationFailed(PDFGenerationError error);
    static SaveError fileWriteFailed(FileError error);
    static SaveError invalidContext() { return SaveError(Kind::invalidContext); }
    static SaveError folderMissing() { return SaveError(Kind::folderMissing); }
    static SaveError folderUnreadable() { return SaveError(Kind::folderUnreadable); }
    static SaveError readOnlyFolder() { return SaveError(Kind::readOnlyFolder); }
    static SaveError permissionDenied() { return SaveError(Kind::permissionDenied); }
    static SaveError folderBusy() { return SaveError(Kind::folderBusy); }
    static SaveError noteChanged() { return SaveError(Kind::noteChanged); }

    Kind kind() const { return m_kind; }
    // The PDF writer's reason (pdfGenerationFailed only).
    const std::optional<QString> &reason() const { return m_reason; }
    // The PDF writer's own error, when the note library's writer failed (pdfGenerationFailed only).
    const std::optional<PDFGenerationError> &pdfError() const { return m_pdfError; }
    // The file error (fileWriteFailed only).
    const std::optional<FileError> &error() const { return m_error; }

    // Always present. A file error whose description names a path (holds a "/") is left out, so
    // no folder of a client reaches a dialog or a log by way of it.
    QString errorDescription() const;
    // Always present.
    QString recoverySuggestion() const;

    bool operator==(const SaveError &other) const = default;

private:
    explicit SaveError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::optional<QString> m_reason;
    std::optional<PDFGenerationError> m_pdfError;
    std::optional<FileError> m_error;
};

} // namespace quillane
