/*
 * Wraps a QDateTimeEdit as the panel's date field, passing the user's changes to onDateChanged but
 * not those made through setDate(). It also words a note's day relative to a given moment.
 */
#include "app/panel/StandInDateField.h"

#include <QDateTimeEdit>
#include <QLocale>

namespace quillane {

StandInDateField::StandInDateField(QWidget *parent)
    : m_edit(new QDateTimeEdit(parent))
{
    m_edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_edit->setAccessibleName(QStringLiteral("Note date and time"));
    m_edit->setFrame(false);
    QObject::connect(m_edit, &QDateTimeEdit::dateTimeChanged, m_edit, [this](const QDateTime &date) {
        if (!m_setting && onDateChanged)
            onDateChanged(date);
    });
}

QWidget *StandInDateField::widget() const { return m_edit; }
QWidget *StandInDateField::focusTarget() const { return m_edit; }
QDateTime StandInDateField::date() const { return m_edit->dateTime(); }

void StandInDateField::setDate(const QDateTime &date)
{
    if (date == m_edit->dateTime())
        return;
    m_setting = true;
    m_edit->setDateTime(date);
    m_setting = false;
}

PanelDateFieldFactory StandInDateField::factory()
{
    return [](QWidget *parent) { return std::make_unique<StandInDateField>(parent); };
}

QString StandInDateField::dayLabel(const QDateTime &date, const QDateTime &now)
{
    // Counts calendar days, not 24-hour spans: 23:59 against 00:01 the next day gives 1,
    // "Yesterday". A date after now gives a negative count and falls through to the short date.
    const qint64 days = date.date().daysTo(now.date());
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Yesterday");
    return QLocale().toString(date.date(), QLocale::ShortFormat);
}

} // namespace quillane
