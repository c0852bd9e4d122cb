/*
 * Builds the sample values the tests share: moments in time, a matter folder, a note, a set of
 * labels and a settings snapshot. The builders stack up, with note() using smithContext() and
 * sydney1430(), and snapshot() using legalLabels(). Each call returns new values, so a test may
 * change what it gets without disturbing another. Expected texts in the tests repeat these values
 * literally, so a change here means changing them as well.
 */
#pragma once

#include "Vellumcraft/DocumentSettingsSnapshot.h"
#include "Vellumcraft/FileNote.h"

#include <QDateTime>
#include <QTimeZone>

namespace fixtures {

// 8 January 2026, 14:30 in Sydney (summer time, UTC+11).
inline QDateTime sydney1430()
{
    // Stored in UTC so that the moment is the same on every machine; 3:30 plus 11 hours is 14:30.
    // A local time appears only once a formatter applies a zone.
    return QDateTime(QDate(2026, 1, 8), QTime(3, 30), QTimeZone::utc());
}

// A point in time given as a UTC wall-clock reading.
inline QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// The folder name is the three texts passed below joined with " - ", so the path and the separate
// fields describe the same matter.
inline quillane::MatterContext smithContext()
{
    const QUrl root = QUrl::fromLocalFile(QStringLiteral("/matters/013456 - SMITH John - Estate of"));
    // The subfolder is appended to the plain local path and turned into a URL again, which leaves
    // the encoding of the spaces to QUrl.
    return quillane::MatterContext(root, QUrl::fromLocalFile(root.toLocalFile() + QStringLiteral("/Correspondence")),
                                   QStringLiteral("013456"), QStringLiteral("SMITH John"), QStringLiteral("Estate of"));
}

inline quillane::FileNote note(const quillane::NoteType &type = quillane::NoteType::fileNote(),
                               const QDateTime &createdAt = sydney1430())
{
    // Fields that are not named here keep their defaults, and tests set them afterwards on their
    // own copy. The designators must follow the order in which the fields are declared.
    return quillane::FileNote{.context = smithContext(), .noteType = type, .createdAt = createdAt};
}

// The legal profile's labels.
inline QHash<quillane::PDFField, QString> legalLabels()
{
    using quillane::PDFField;
    // Has an entry for each of the eight PDFField values; the label test removes one to get a
    // missing entry.
    return {{PDFField::referenceNumber, QStringLiteral("Matter No.")},
            {PDFField::primaryName, QStringLiteral("Client")},
            {PDFField::secondaryName, QStringLiteral("Matter")},
            {PDFField::category, QStringLiteral("Matter Type")},
            {PDFField::date, QStringLiteral("Date")},
            {PDFField::author, QStringLiteral("Author")},
            {PDFField::telephone, QStringLiteral("Telephone")},
            {PDFField::duration, QStringLiteral("Duration")}};
}

// The labels are taken by value and moved into the snapshot, so the caller's own hash stays as it
// was.
inline std::shared_ptr<quillane::DocumentSettingsSnapshot>
snapshot(QHash<quillane::PDFField, QString> labels = legalLabels(),
         quillane::LayoutConstants::DateFormatStyle style = quillane::LayoutConstants::DateFormatStyle::medium,
         quillane::LayoutConstants::TimeFormat timeFormat = quillane::LayoutConstants::TimeFormat::twelveHour)
{
    using namespace quillane;
    return std::make_shared<DocumentSettingsSnapshot>(
        DocumentSettingsSnapshot::Values{.pageSize = LayoutConstants::PageSize::a4,
                                         .pageMargins = LayoutConstants::PageMargins::standard,
                                         .dateFormatStyle = style,
                                         .labels = std::move(labels),
                                         .timeFormat = timeFormat,
                                         .attendeesLabel = defaultAttendeesLabel(),
                                         .callWithLabel = defaultCallWithLabel(),
                                         .logoMaxHeight = 60.0});
}

} // namespace fixtures
