#pragma once

#include "Vellumcraft/LayoutConstants.h"
#include "Vellumcraft/StoredEnum.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace quillane {

// The labelled header values of a note; the active industry profile gives each its label.
class PDFField : public StoredEnum<PDFField>
{
public:
    enum Value : quint8 { referenceNumber, primaryName, secondaryName, category, date, author, telephone, duration };
    static constexpr EnumCase<Value> cases[] = {{referenceNumber, "referenceNumber"},
                                                {primaryName, "primaryName"},
                                                {secondaryName, "secondaryName"},
                                                {category, "category"},
                                                {date, "date"},
                                                {author, "author"},
                                                {telephone, "telephone"},
                                                {duration, "duration"}};

    constexpr PDFField(Value v = referenceNumber) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

private:
    Value m_value;
};

// The default headings over the people present and the other party of a call.
inline QString defaultAttendeesLabel()
{
    return QStringLiteral("Attendees");
}
inline QString defaultCallWithLabel()
{
    return QStringLiteral("Call with");
}

// What the note writers read of the user's settings. The writers never see the settings object.
class DocumentSettingsProviding
{
public:
    virtual ~DocumentSettingsProviding() = default;

    virtual LayoutConstants::PageSize pageSize() const = 0;
    virtual LayoutConstants::PageMargins pageMargins() const = 0;
    // The letterhead logo in any format QImage reads; absent for no logo.
    virtual std::optional<QByteArray> logoImageData() const = 0;
    virtual LayoutConstants::DateFormatStyle dateFormatStyle() const = 0;
    // The label printed before that header value; empty text (never absence) when it has none,
    // which tells the writers to leave the value out.
    virtual QString label(PDFField field) const = 0;
    virtual LayoutConstants::TimeFormat timeFormat() const = 0;
    virtual QString attendeesLabel() const = 0;
    virtual QString callWithLabel() const = 0;
    // Points.
    virtual double logoMaxHeight() const = 0;
    // The detail line under the firm's name; empty for none.
    virtual QString letterheadDetail() const = 0;
};

} // namespace quillane
