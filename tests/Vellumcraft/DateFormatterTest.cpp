#include "Vellumcraft/DateFormatter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

using namespace quillane;

namespace {

// One formatter asked in turn, as a save asks it: a text written for one date and zone must never
// come back for another date or another zone, however alike they look.
TEST(DateFormatter, eachDateAndZoneGetsItsOwnText)
{
    const DateFormatter formatter(QStringLiteral("yyyy-MM-dd HH:mm"));
    const QDateTime utc1430(QDate(2026, 1, 8), QTime(14, 30), QTimeZone::utc());
    const QDateTime sydney1430(QDate(2026, 1, 8), QTime(14, 30), QTimeZone("Australia/Sydney"));
    const QDateTime plus11At1430(QDate(2026, 1, 8), QTime(14, 30), QTimeZone(11 * 3600));
    struct Case
    {
        const char *name;
        QDateTime date;
        QByteArray zone;
        const char *expected;
    };
    const Case cases[] = {
        {"first", sydney1430, "UTC", "2026-01-08 03:30"},
        {"the same again", sydney1430, "UTC", "2026-01-08 03:30"},
        {"the same moment from another offset", plus11At1430, "UTC", "2026-01-08 03:30"},
        {"the same reading in another zone", utc1430, "UTC", "2026-01-08 14:30"},
        {"the same moment written in another zone", utc1430, "America/Los_Angeles", "2026-01-08 06:30"},
        {"and back", utc1430, "UTC", "2026-01-08 14:30"},
        {"no date", QDateTime(), "UTC", ""},
        {"after no date", utc1430, "UTC", "2026-01-08 14:30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DateFormatter::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(formatter.format(c.date), QString::fromLatin1(c.expected));
    }
}

} // namespace
