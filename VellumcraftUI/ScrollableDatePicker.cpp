#include "VellumcraftUI/ScrollableDatePicker.h"

#include "VellumcraftUI/ScrollableDateTimeEdit.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QSignalBlocker>

namespace quillane {

namespace {

QString displayFormat(ScrollableDatePicker::Elements elements, LayoutConstants::TimeFormat timeFormat)
{
    QStringList parts;
    if (elements & ScrollableDatePicker::Element::yearMonthDay)
        parts << LayoutConstants::dateFieldFormat();
    if (elements & ScrollableDatePicker::Element::hourMinute)
        parts << LayoutConstants::timeFieldFormat(timeFormat);
    return parts.join(u' ');
}

} // namespace

ScrollableDatePicker::ScrollableDatePicker(const QDateTime &date, Elements elements, QWidget *parent)
    : QWidget(parent), m_elements(elements)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_picker = new ScrollableDateTimeEdit(this);
    layout->addWidget(m_picker);
    setFocusProxy(m_picker);

    // Digits and "am"/"pm" as the documents write them, whatever the user's language.
    m_picker->setLocale(QLocale::c());
    m_picker->setDisplayFormat(displayFormat(elements, m_timeFormat));
    m_picker->setDateTime(date);
    m_picker->setFrame(false);
    // The edit inside takes the focus, so it carries the name a screen reader announces; the
    // panel may give it a more specific one.
    m_picker->setAccessibleName(elements & Element::hourMinute ? tr("Date and time") : tr("Date"));
    QPalette palette = m_picker->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_picker->setPalette(palette);

    connect(m_picker, &QDateTimeEdit::dateTimeChanged, this, &ScrollableDatePicker::dateChanged);
}

QDateTime ScrollableDatePicker::date() const
{
    return m_picker->dateTime();
}

void ScrollableDatePicker::setTimeFormat(LayoutConstants::TimeFormat timeFormat)
{
    m_timeFormat = timeFormat;
    refreshFormat();
}

void ScrollableDatePicker::refreshFormat()
{
    const QString format = displayFormat(m_elements, m_timeFormat);
    if (format == m_picker->displayFormat())
        return;
    // A new format leaves the value alone, but it must not be reported as an edit.
    const QSignalBlocker blocker(m_picker);
    const QDateTime kept = m_picker->dateTime();
    m_picker->setDisplayFormat(format);
    m_picker->setDateTime(kept);
}

void ScrollableDatePicker::setDate(const QDateTime &date)
{
    if (date != m_picker->dateTime())
        m_picker->setDateTime(date);
}

} // namespace quillane
