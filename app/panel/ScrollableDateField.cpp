/*
 * Wraps the library's date picker as the panel's date field. Changes made in the picker reach
 * onDateChanged, while those made through setDate() are held back. The picker is created under the
 * given parent widget; this object only points to it and doesn't delete it.
 */
#include "app/panel/ScrollableDateField.h"

#include "VellumcraftUI/NoteDayLabel.h"
#include "VellumcraftUI/ScrollableDatePicker.h"
#include "VellumcraftUI/ScrollableDateTimeEdit.h"

namespace quillane {

ScrollableDateField::ScrollableDateField(QWidget *parent)
    : m_picker(new ScrollableDatePicker(QDateTime::currentDateTime(),
                                        ScrollableDatePicker::Elements(ScrollableDatePicker::Element::yearMonthDay)
                                            | ScrollableDatePicker::Element::hourMinute,
                                        parent))
{
    // The picker is the context object, so the connection ends with the picker, not with this
    // field.
    QObject::connect(m_picker, &ScrollableDatePicker::dateChanged, m_picker, [this](const QDateTime &date) {
        if (!m_setting && onDateChanged)
            onDateChanged(date);
    });
}

QWidget *ScrollableDateField::widget() const
{
    return m_picker;
}
QWidget *ScrollableDateField::focusTarget() const
{
    return m_picker->picker();
}
QDateTime ScrollableDateField::date() const
{
    return m_picker->date();
}

void ScrollableDateField::setDate(const QDateTime &date)
{
    if (date == m_picker->date())
        return;
    // Covers a dateChanged emitted during the call, so that a date set by the program isn't
    // reported back as the user's change.
    m_setting = true;
    m_picker->setDate(date);
    m_setting = false;
}

void ScrollableDateField::setTimeFormat(LayoutConstants::TimeFormat timeFormat)
{
    m_picker->setTimeFormat(timeFormat);
}

PanelDateFieldFactory ScrollableDateField::factory()
{
    return [](QWidget *parent) { return std::make_unique<ScrollableDateField>(parent); };
}

QString ScrollableDateField::dayLabel(const QDateTime &date, const QDateTime &now)
{
    return NoteDayLabel::label(date, now, QTimeZone::systemTimeZone());
}

} // namespace quillane
