#include "VellumcraftUI/ScrollableDatePicker.h"

#include "VellumcraftUI/ScrollableDateTimeEdit.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QRegularExpression>

namespace quillane {

namespace {

QString displayFormat(ScrollableDatePicker::Elements elements)
{
    const QLocale locale;
    QStringList parts;
    if (elements & ScrollableDatePicker::Element::yearMonthDay) {
        QString date = locale.dateFormat(QLocale::ShortFormat);
        // A two-digit year can't be rolled across centuries without surprises.
        if (!date.contains(QStringLiteral("yyyy")))
            date.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        parts << date;
    }
    if (elements & ScrollableDatePicker::Element::hourMinute) {
        QString time = locale.timeFormat(QLocale::ShortFormat);
        static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
        time.remove(seconds);
        parts << time;
    }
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

    m_picker->setDisplayFormat(displayFormat(elements));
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

void ScrollableDatePicker::setDate(const QDateTime &date)
{
    if (date != m_picker->dateTime())
        m_picker->setDateTime(date);
}

} // namespace quillane
