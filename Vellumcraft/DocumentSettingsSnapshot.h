#pragma once

#include "Vellumcraft/DocumentSettingsProviding.h"

#include <QHash>

namespace quillane {

// A frozen copy of the document settings taken for one save, so a change made while a note is
// being written cannot tear it. Immutable; safe to read from any thread.
class DocumentSettingsSnapshot final : public DocumentSettingsProviding
{
public:
    // What the snapshot holds. Built with designated initialisers; a value left out is the
    // settings' own default, and a label left out is printed as none.
    struct Values
    {
        LayoutConstants::PageSize pageSize = LayoutConstants::PageSize::a4;
        LayoutConstants::PageMargins pageMargins = LayoutConstants::PageMargins::standard;
        std::optional<QByteArray> logoImageData = std::nullopt;
        LayoutConstants::DateFormatStyle dateFormatStyle = LayoutConstants::DateFormatStyle::medium;
        QHash<PDFField, QString> labels = {};
        LayoutConstants::TimeFormat timeFormat = LayoutConstants::TimeFormat::system;
        QString attendeesLabel = defaultAttendeesLabel();
        QString callWithLabel = defaultCallWithLabel();
        double logoMaxHeight = 30.0;
        QString letterheadDetail = {};
    };

    DocumentSettingsSnapshot() = default;
    explicit DocumentSettingsSnapshot(Values values) : m_values(std::move(values)) {}

    LayoutConstants::PageSize pageSize() const override { return m_values.pageSize; }
    LayoutConstants::PageMargins pageMargins() const override { return m_values.pageMargins; }
    std::optional<QByteArray> logoImageData() const override { return m_values.logoImageData; }
    LayoutConstants::DateFormatStyle dateFormatStyle() const override { return m_values.dateFormatStyle; }
    QString label(PDFField field) const override { return m_values.labels.value(field); }
    LayoutConstants::TimeFormat timeFormat() const override { return m_values.timeFormat; }
    QString attendeesLabel() const override { return m_values.attendeesLabel; }
    QString callWithLabel() const override { return m_values.callWithLabel; }
    double logoMaxHeight() const override { return m_values.logoMaxHeight; }
    QString letterheadDetail() const override { return m_values.letterheadDetail; }

    const QHash<PDFField, QString> &labels() const { return m_values.labels; }

private:
    Values m_values;
};

} // namespace quillane
