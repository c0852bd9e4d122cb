#pragma once

#include "Vellumcraft/CallDirection.h"
#include "Vellumcraft/MatterContext.h"
#include "Vellumcraft/NoteFileName.h"
#include "Vellumcraft/NoteType.h"
#include "platform/core/Result.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quillane {

// A note exactly as it will be written. Built with designated initialisers, naming each field that
// differs from its default, so that two adjacent optional texts can't trade places unnoticed:
//   FileNote{.context = context, .noteType = type, .noteDescription = description, .bodyText = body}
// Texts are kept untrimmed; trimming happens where a value is used.
struct FileNote
{
    MatterContext context = {};
    NoteType noteType = {};
    std::optional<QString> customTypeName = std::nullopt;
    std::optional<QString> noteDescription = std::nullopt;
    std::optional<QString> telephoneNumber = std::nullopt;
    std::optional<int> durationMinutes = std::nullopt;
    QString bodyText = {};
    QDateTime createdAt = {};
    std::optional<QString> author = std::nullopt;
    std::optional<QString> firmName = std::nullopt;
    std::optional<QDateTime> amendedAt = std::nullopt;
    std::optional<QString> amendedBy = std::nullopt;
    QStringList attendees = {};
    std::optional<QString> counterparty = std::nullopt;
    std::optional<CallDirection> callDirection = std::nullopt;
    // The minutes as typed, before rounding up to durationMinutes; never written into the note, only
    // kept with its record so that an amendment starts from them.
    std::optional<int> typedDurationMinutes = std::nullopt;

    // --- Derived values ---------------------------------------------------------------------------
    // customTypeName when present and not empty (untrimmed), else the type's name.
    QString typeName() const;
    // Each attendee trimmed of white space and line breaks; empty ones dropped; order kept.
    QStringList trimmedAttendees() const;
    // The counterparty trimmed; absent when it trims to nothing.
    std::optional<QString> trimmedCounterparty() const;
    // "Jane Citizen" or "Jane Citizen, incoming call"; absent without a counterparty.
    std::optional<QString> counterpartyWithDirection() const;
    bool isAmended() const { return amendedAt.has_value(); }

    // --- Texts printed in a note (looked up in the string table) -----------------------------------
    // "Page 1" when the count is below 2, else "Page n of m".
    static QString footerPageText(int pageNumber, int pageCount);
    // "Amended <date> by <name>" when the name trims to something, else "Amended <date>".
    static QString amendmentStamp(const QString &dateText, const std::optional<QString> &amendedBy);
    // "1 minute" / "n minutes".
    static QString durationText(int minutes);

    // --- File name and numbering ------------------------------------------------------------------
    // Defined in NoteFileName.cpp, next to the folder lister the numbering reads through.
    // The local date of createdAt as yyyy-MM-dd (Gregorian, POSIX digits).
    QString datePrefix() const;
    static QString datePrefix(const QDateTime &date);
    // "2026-01-08 03 Telephone Attendance - Call with agent.pdf"; never more than 255 bytes of UTF-8.
    // `extension` is given without its dot.
    QString fileName(int noteNumber, const QString &extension) const;
    // The note number a name carries for the date prefix (1-4 ASCII digits after the prefix and
    // optional blanks or tabs), or absent.
    static std::optional<int> parseNoteNumber(const QString &fileName, const QString &datePrefix);
    // One more than the highest number among the folder's visible entries for the date prefix,
    // leaving out `excluded` (compared by standardised path); 1 in an empty or missing folder.
    // A folder that exists but can't be listed fails with the listing's error.
    static Result<int, FolderListingError> nextNoteNumber(const QString &datePrefix, const QUrl &folder,
                                                          const QSet<QUrl> &excluded,
                                                          const NoteFolderLister &lister = NoteFolderLister::system());
    // One part of a file name cleaned of characters file systems and people trip over; never empty.
    static QString sanitizeFileNameComponent(const QString &part);

    Q_DECLARE_TR_FUNCTIONS(FileNote)
};

} // namespace quillane
