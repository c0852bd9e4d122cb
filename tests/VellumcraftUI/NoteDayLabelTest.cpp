#include "VellumcraftUI/NoteDayLabel.h"

#include <gtest/gtest.h>

namespace {

using quillane::NoteDayLabel::label;

QDateTime at(const QTimeZone &zone, int y, int m, int d, int hh = 12, int mm = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm), zone);
}

struct DayCase
{
    QDateTime date;
    QDateTime now;
    const char *zone;
    const char *locale;
    QString expected;
};

TEST(NoteDayLabel, NamesTheDayRelativeToNow)
{
    const QTimeZone sydney("Australia/Sydney");
    const QTimeZone utc("UTC");
    const DayCase cases[] = {
        // The whole day counts, from midnight to midnight.
        {at(sydney, 2026, 1, 8, 0, 0), at(sydney, 2026, 1, 8, 23, 59), "Australia/Sydney", "en_AU",
         QStringLiteral("Today")},
        {at(sydney, 2026, 1, 7, 23, 59), at(sydney, 2026, 1, 8, 0, 1), "Australia/Sydney", "en_AU",
         QStringLiteral("Yesterday")},
        // The weekday form as the locale's data writes it (ICU's Australian data with a comma).
        {at(sydney, 2026, 1, 6), at(sydney, 2026, 1, 8), "Australia/Sydney", "en_AU", QStringLiteral("Tue, 6 Jan")},
        {at(sydney, 2026, 1, 9), at(sydney, 2026, 1, 8), "Australia/Sydney", "en_AU", QStringLiteral("Fri, 9 Jan")},
        // Across the new year: yesterday is still yesterday, the day before carries its year.
        {at(sydney, 2025, 12, 31), at(sydney, 2026, 1, 1, 9), "Australia/Sydney", "en_AU", QStringLiteral("Yesterday")},
        {at(sydney, 2025, 12, 30), at(sydney, 2026, 1, 1, 9), "Australia/Sydney", "en_AU",
         QStringLiteral("30 Dec 2025")},
        {at(sydney, 2025, 1, 8), at(sydney, 2026, 1, 8), "Australia/Sydney", "en_AU", QStringLiteral("8 Jan 2025")},
        // Days are counted in the zone given: 01:00 in Sydney is the day before in UTC.
        {at(sydney, 2026, 1, 8, 1), at(sydney, 2026, 1, 8, 23), "UTC", "en_AU", QStringLiteral("Yesterday")},
        {at(sydney, 2026, 1, 8, 1), at(sydney, 2026, 1, 8, 23), "Australia/Sydney", "en_AU", QStringLiteral("Today")},
        {at(utc, 2026, 1, 7, 14), at(utc, 2026, 1, 8, 1), "Australia/Sydney", "en_AU", QStringLiteral("Today")},
        {at(utc, 2026, 1, 7, 14), at(utc, 2026, 1, 8, 1), "UTC", "en_AU", QStringLiteral("Yesterday")},
        // The locale decides words, order and punctuation; a lower-case word gets a capital.
        {at(utc, 2026, 1, 6), at(utc, 2026, 1, 8), "UTC", "en_US", QStringLiteral("Tue, Jan 6")},
        {at(utc, 2026, 1, 8), at(utc, 2026, 1, 8), "UTC", "fr_FR", QStringLiteral("Aujourd\u2019hui")},
        {at(utc, 2026, 1, 7), at(utc, 2026, 1, 8), "UTC", "de_DE", QStringLiteral("Gestern")},
    };
    for (const DayCase &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + " " + c.zone + " " + c.locale);
        EXPECT_EQ(label(c.date, c.now, QTimeZone(c.zone), QLocale(QString::fromLatin1(c.locale))).toStdString(),
                  c.expected.toStdString());
    }
}

} // namespace
