#pragma once

#include "Vellumcraft/LayoutConstants.h"

#include <QDateTime>
#include <QWidget>

namespace quillane {

class ScrollableDateTimeEdit;

// The note's date-and-time field: a borderless date-and-time edit with a stepper, no seconds,
// that rolls with the scroll wheel while focused. `date` is its bound value.
class ScrollableDatePicker : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)

public:
    enum class Element { yearMonthDay = 0x1, hourMinute = 0x2 };
    Q_DECLARE_FLAGS(Elements, Element)

    // The elements shown are fixed when the picker is made.
    explicit ScrollableDatePicker(const QDateTime &date,
                                  Elements elements = Elements(Element::yearMonthDay) | Element::hourMinute,
                                  QWidget *parent = nullptr);

    QDateTime date() const;
    void setDate(const QDateTime &date);
    Elements elements() const { return m_elements; }

    // The clock of the time shown (the setting "Time format"); the date's order is the region's.
    // Both are read again here, so a change of the user's region shows at the next call.
    void setTimeFormat(LayoutConstants::TimeFormat timeFormat);

    ScrollableDateTimeEdit *picker() const { return m_picker; }

signals:
    // Every change, by typing, the stepper or the wheel.
    void dateChanged(const QDateTime &date);

private:
    void refreshFormat();

    ScrollableDateTimeEdit *m_picker = nullptr;
    Elements m_elements;
    LayoutConstants::TimeFormat m_timeFormat = LayoutConstants::TimeFormat::system;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ScrollableDatePicker::Elements)

} // namespace quillane
