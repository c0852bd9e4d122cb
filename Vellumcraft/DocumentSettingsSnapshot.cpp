/*
 * Builds a snapshot from separate values, taking the logo, labels and texts by value and moving
 * them into the members, so that temporaries cost no deep copy and later changes to the caller's
 * own variables don't reach the snapshot.
 */
#include "Vellumcraft/DocumentSettingsSnapshot.h"

namespace quillane {

DocumentSettingsSnapshot::DocumentSettingsSnapshot(
    LayoutConstants::PageSize pageSize, LayoutConstants::PageMargins pageMargins,
    std::optional<QByteArray> logoImageData, LayoutConstants::DateFormatStyle dateFormatStyle,
    QHash<PDFField, QString> labels, LayoutConstants::TimeFormat timeFormat, QString attendeesLabel,
    QString callWithLabel, double logoMaxHeight, QString letterheadDetail)
    : m_pageSize(pageSize)
    , m_pageMargins(pageMargins)
    , m_logoImageData(std::move(logoImageData))
    , m_dateFormatStyle(dateFormatStyle)
    , m_labels(std::move(labels))
    , m_timeFormat(timeFormat)
    , m_attendeesLabel(std::move(attendeesLabel))
    , m_callWithLabel(std::move(callWithLabel))
    , m_logoMaxHeight(logoMaxHeight)
    , m_letterheadDetail(std::move(letterheadDetail))
{
}

} // namespace quillane
