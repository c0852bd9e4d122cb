/*
 * Pins the page geometry, the JSON form of the margins, and the English date and time texts. The
 * date tests share the fixture DateTexts, which fixes the time zone and the region before each
 * body runs, so results don't depend on the machine. Tests that need other settings put further
 * scoped objects on top of the fixture's. Dates enter as UTC moments from Fixtures.h and are
 * turned into local text only by the functions under test.
 */
#include "Vellumcraft/LayoutConstants.h"
#include "Vellumcraft/DateFormatter.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quillane;
using PageSize = LayoutConstants::PageSize;
using PageMargins = LayoutConstants::PageMargins;
using DateFormatStyle = LayoutConstants::DateFormatStyle;
using TimeFormat = LayoutConstants::TimeFormat;

TEST(LayoutConstants, storedValuesAndGeometry)
{
    // Sizes are whole points, 72 to the inch: 612 by 792 is 8.5 by 11 inches, and A4 is rounded to
    // 595 by 842.
    EXPECT_EQ(PageSize(PageSize::usLetter).width(), 612);
    EXPECT_EQ(PageSize(PageSize::usLetter).height(), 792);
    EXPECT_EQ(PageSize(PageSize::a4).width(), 595);
    EXPECT_EQ(PageSize(PageSize::a4).height(), 842);
    EXPECT_EQ(PageSize::allCases(), (QList<PageSize>{PageSize::usLetter, PageSize::a4}));
    EXPECT_EQ(PageSize::fromStoredValue(u"usLetter"), PageSize::usLetter);
    // Neither a shortened name nor different letter case is accepted as a stored value.
    EXPECT_FALSE(PageSize::fromStoredValue(u"letter"));
    // The enumerator has an underscore because long is a C++ keyword; the stored name does not.
    EXPECT_EQ(DateFormatStyle::fromStoredValue(u"long"), DateFormatStyle::long_);
    EXPECT_FALSE(DateFormatStyle::fromStoredValue(u"Long"));
    EXPECT_EQ(TimeFormat::fromStoredValue(u"twentyFourHour"), TimeFormat::twentyFourHour);
    EXPECT_EQ(TimeFormat::fromJson(QStringLiteral("system")).value(), TimeFormat::system);
    EXPECT_EQ(DateFormatStyle(DateFormatStyle::iso).toJson(), QJsonValue(QStringLiteral("iso")));

    struct MarginCase
    {
        double points;
        std::optional<PageMargins> expected;
    };
    // Only exact sizes map to a case. 60 and 72.5 give nothing, not the nearest margin.
    const MarginCase margins[] = {{54, PageMargins::narrow},
                                  {72, PageMargins::standard},
                                  {90, PageMargins::wide},
                                  {60, std::nullopt},
                                  {72.5, std::nullopt}};
    for (const MarginCase &c : margins)
        EXPECT_EQ(PageMargins::fromPoints(c.points), c.expected) << c.points;
    // The name shows inches: 54 points / 72 = 0.75.
    EXPECT_EQ(PageMargins(PageMargins::narrow).displayName(), QStringLiteral("Narrow (0.75\")"));
}

TEST(LayoutConstants, marginsJsonIsAnObjectKeyedByCase)
{
    // Margins are written as an object with the case name as key and an empty object as value,
    // {"wide":{}}, unlike the plain strings of the other settings.
    EXPECT_EQ(PageMargins(PageMargins::wide).toJson(), (QJsonObject{{QStringLiteral("wide"), QJsonObject()}}));
    for (PageMargins m : PageMargins::allCases())
        EXPECT_EQ(PageMargins::fromJson(m.toJson()).value(), m);

    // Only keys that name a case are counted, and the contents of the inner object are ignored. So
    // {"narrow":{"x":1},"other":2} has one valid key and reads as narrow.
    EXPECT_EQ(PageMargins::fromJson(json::parse(R"({"wide":{}})").value()).value(), PageMargins::wide);
    EXPECT_EQ(PageMargins::fromJson(json::parse(R"({"narrow":{"x":1},"other":2})").value()).value(),
              PageMargins::narrow);
    // These hold zero, two and zero known keys. Anything but one gives the same error, with the
    // exact text checked below.
    for (const char *bad : {"{}", R"({"narrow":{},"wide":{}})", R"({"other":{}})"}) {
        const auto r = PageMargins::fromJson(json::parse(bad).value());
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.error().kind, json::DecodingError::Kind::typeMismatch);
        EXPECT_EQ(r.error().description, QStringLiteral("Invalid number of keys found, expected one.")) << bad;
    }
    // Here the key count is right but the value is not an object. The kind of error is the same,
    // so the description is what tells the two failures apart.
    const auto number = PageMargins::fromJson(json::parse(R"({"standard":72})").value());
    ASSERT_FALSE(number.ok());
    EXPECT_EQ(number.error().kind, json::DecodingError::Kind::typeMismatch);
    EXPECT_NE(number.error().description, QStringLiteral("Invalid number of keys found, expected one."));
    EXPECT_FALSE(PageMargins::fromJson(QJsonValue(72)).ok());
}

// Gives each test a fixed zone and region. GoogleTest creates a new fixture object per test, so
// both members are set up before the body and destroyed after it.
class DateTexts : public ::testing::Test
{
protected:
    DateFormatter::ScopedTimeZone zone{"Australia/Sydney"};
    LayoutConstants::ScopedRegionLocale region{QStringLiteral("en_US")};
};

TEST_F(DateTexts, patternTable)
{
    const QDateTime t = fixtures::sydney1430();
    struct Case
    {
        QString actual;
        const char *expected;
    };
    // The iso style overrides the time format: with twelveHour it still prints 14:30. The overload
    // without a time format uses the 12-hour clock. The last three rows test the ends of that
    // clock: 13:05 UTC on 7 January is 00:05 in Sydney, printed as 12:05 am or 00:05, and 1:05 UTC
    // is 12:05 pm.
    const Case cases[] = {
        {LayoutConstants::formatDateTime(t, TimeFormat::twelveHour, DateFormatStyle::medium), "8 Jan 2026 at 2:30 pm"},
        {LayoutConstants::formatDateTime(t, TimeFormat::twentyFourHour, DateFormatStyle::medium),
         "8 Jan 2026 at 14:30"},
        {LayoutConstants::formatDateTime(t, TimeFormat::twelveHour, DateFormatStyle::long_),
         "8 January 2026 at 2:30 pm"},
        {LayoutConstants::formatDateTime(t, TimeFormat::twentyFourHour, DateFormatStyle::long_),
         "8 January 2026 at 14:30"},
        {LayoutConstants::formatDateTime(t, TimeFormat::twelveHour, DateFormatStyle::iso), "2026-01-08T14:30:00"},
        {LayoutConstants::formatDateTime(t, DateFormatStyle::medium), "8 Jan 2026 at 2:30 pm"},
        {LayoutConstants::formatDate(t, DateFormatStyle::medium), "8 Jan 2026"},
        {LayoutConstants::formatDate(t, DateFormatStyle::long_), "8 January 2026"},
        {LayoutConstants::formatDate(t, DateFormatStyle::iso), "2026-01-08"},
        {LayoutConstants::formatTimeInStyle(t, TimeFormat::twelveHour, DateFormatStyle::iso), "14:30"},
        {LayoutConstants::formatTimeInStyle(t, TimeFormat::twelveHour, DateFormatStyle::long_), "2:30 pm"},
        {LayoutConstants::formatTimeInStyle(t, TimeFormat::twentyFourHour, DateFormatStyle::medium), "14:30"},
        {LayoutConstants::formatTime(t, TimeFormat::twelveHour), "2:30 pm"},
        {LayoutConstants::formatTime(t, TimeFormat::twentyFourHour), "14:30"},
        {LayoutConstants::formatTime(fixtures::utc(2026, 1, 7, 13, 5), TimeFormat::twelveHour), "12:05 am"},
        {LayoutConstants::formatTime(fixtures::utc(2026, 1, 8, 1, 5), TimeFormat::twelveHour), "12:05 pm"},
        {LayoutConstants::formatTime(fixtures::utc(2026, 1, 7, 13, 5), TimeFormat::twentyFourHour), "00:05"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
}

TEST_F(DateTexts, followTheLocalTimeZone)
{
    const QDateTime t = fixtures::sydney1430();
    // The same moment must now print as 3:30 am, so a formatter may not hold on to the zone it was
    // first used with.
    DateFormatter::ScopedTimeZone utc("UTC");
    EXPECT_EQ(LayoutConstants::formatDateTime(t, TimeFormat::twelveHour, DateFormatStyle::medium),
              QStringLiteral("8 Jan 2026 at 3:30 am"));
    // Stacked on the UTC scope, and destroyed before it. Los Angeles is 8 hours behind UTC in
    // January, so 3:30 becomes 19:30 on the day before and the date changes too.
    DateFormatter::ScopedTimeZone west("America/Los_Angeles");
    EXPECT_EQ(LayoutConstants::formatDate(t, DateFormatStyle::iso), QStringLiteral("2026-01-07"));
}

TEST_F(DateTexts, systemFollowsTheRegionsHourCycle)
{
    const QDateTime t = fixtures::sydney1430();
    struct Case
    {
        const char *region;
        bool h24;
        const char *time;
    };
    const Case cases[] = {
        {"en_GB", true, "14:30"}, {"en_US", false, "2:30 pm"}, {"en_AU", false, "2:30 pm"},
        {"de_DE", true, "14:30"}, {"fr_FR", true, "14:30"},
    };
    for (const Case &c : cases) {
        // Hides the fixture's member of the same name and lasts for one pass of the loop, so each
        // region starts from the fixture's setting.
        LayoutConstants::ScopedRegionLocale region(QString::fromLatin1(c.region));
        // uses24HourClock gets the region as an argument, whereas formatTime below has no such
        // argument and depends on the scoped one.
        EXPECT_EQ(LayoutConstants::uses24HourClock(QString::fromLatin1(c.region), TimeFormat::system), c.h24)
            << c.region;
        EXPECT_EQ(LayoutConstants::formatTime(t, TimeFormat::system), QLatin1String(c.time)) << c.region;
        // Fixed formats never look at the region, and the words stay English whatever it is.
        EXPECT_EQ(LayoutConstants::formatDateTime(t, TimeFormat::twelveHour, DateFormatStyle::medium),
                  QStringLiteral("8 Jan 2026 at 2:30 pm"));
        EXPECT_FALSE(LayoutConstants::uses24HourClock(QString::fromLatin1(c.region), TimeFormat::twelveHour));
        EXPECT_TRUE(LayoutConstants::uses24HourClock(QString::fromLatin1(c.region), TimeFormat::twentyFourHour));
    }
    // With an en_GB region the system format shows 14:30, while example() without an argument
    // keeps to the 12-hour clock.
    LayoutConstants::ScopedRegionLocale uk(QStringLiteral("en_GB"));
    EXPECT_EQ(DateFormatStyle(DateFormatStyle::medium).example(TimeFormat::system),
              QStringLiteral("8 Jan 2026 at 14:30"));
    EXPECT_EQ(DateFormatStyle(DateFormatStyle::long_).example(), QStringLiteral("8 January 2026 at 2:30 pm"));
    EXPECT_EQ(DateFormatStyle(DateFormatStyle::iso).example(TimeFormat::twentyFourHour),
              QStringLiteral("2026-01-08T14:30:00"));
}

// Runs four threads with 300 calls each against the same formatting function, to show up any state
// that leaks from one call into another.
TEST_F(DateTexts, sharedFormattersAreSafeOnAnyThread)
{
    const QDateTime t = fixtures::sydney1430();
    const QString expected = QStringLiteral("8 January 2026 at 2:30 pm");
    // Mismatches are counted in an atomic and checked once at the end, so the threads share
    // nothing else that they write to.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // The thread number is captured by value because the loop goes on changing i while the
        // thread runs.
        threads.emplace_back([&, i] {
            for (int k = 0; k < 300; ++k) {
                // An odd k + i keeps 8 January and an even one moves to 9 January. Thread 0 starts
                // with the 9th and thread 1 with the 8th, so different dates are in play at once
                // and a mixed-up result can be noticed.
                const QDateTime when = t.addDays((k + i) % 2 ? 0 : 1);
                const QString text = LayoutConstants::formatDateTime(when, TimeFormat::twelveHour,
                                                                     DateFormatStyle::long_);
                const QString want = (k + i) % 2 ? expected : QStringLiteral("9 January 2026 at 2:30 pm");
                if (text != want)
                    ++wrong;
            }
        });
    }
    // All threads must be joined before the count is read, and before the locals they hold by
    // reference go away.
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}
