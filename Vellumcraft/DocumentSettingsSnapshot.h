#pragma once

#include "Vellumcraft/DocumentSettingsProviding.h"

#include <QHash>

namespace quillane {

// A frozen copy of the document settings taken for one save, so a change made while a note is
// being written cannot tear it. Immutable; safe to read from any thread.
class DocumentSettingsSnapshot final : public DocumentSettingsProviding
{
public:
    DocumentSettingsSnapshot(LayoutConstants::PageSize pageSize, LayoutConstants::PageMargins pageMargins,
                             std::optional<QByteArray> logoImageData, LayoutConstants::DateFormatStyle dateFormatStyle,
                             QHash<PDFField, QString> labels, LayoutConstants::TimeFormat timeFormat,
                             QString attendeesLabel, QString callWithLabel, double logoMaxHeight,
                             QString letterheadDetail);

    LayoutConstants::PageSize pageSize() const override { return m_pageSize; }
    LayoutConstants::PageMargins pageMargins() const override { return m_pageMargins; }
    std::optional<QByteArray> logoImageData() const override { return m_logoImageData; }
    LayoutConstants::DateFormatStyle dateFormatStyle() const override { return m_dateFormatStyle; }
    QString label(PDFField field) const override { return m_labels.value(field); }
    LayoutConstants::TimeFormat timeFormat() const override { return m_timeFormat; }
    QString attendeesLabel() const override { return m_attendeesLabel; }
    QString callWithLabel() const override { return m_callWithLabel; }
    double logoMaxHeight() const override { return m_logoMaxHeight; }
    QString letterheadDetail() const override { return m_letterheadDetail; }

    const QHash<PDFField, QString> &labels() const { return m_labels; }

private:
    LayoutConstants::PageSize m_pageSize;
    LayoutConstants::PageMargins m_pageMargins;
    std::optional<QByteArray> m_logoImageData;
    LayoutConstants::DateFormatStyle m_dateFormatStyle;
    QHash<PDFField, QString> m_labels;
    LayoutConstants::TimeFormat m_timeFormat;
    QString m_attendeesLabel;
    QString m_callWithLabel;
    double m_logoMaxHeight;
    QString m_letterheadDetail;
};

} // namespace quillane
