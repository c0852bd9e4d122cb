// One time style everywhere a time is shown: the panel's date field, the recent-note menu, the
// PDF header's date row and the editor's time stamps follow the setting "Time format", and its
// "System Setting" follows the user's region. ctest runs this under en_AU.UTF-8, en_GB.UTF-8 and
// en_US.UTF-8 (generated into the build tree), and once with no region, where each region is
// set in turn.

#include "Vellumcraft/LayoutConstants.h"
#include "app/panel/ScrollableDateField.h"
#include "app/storage/RecentNote.h"

#include <QDateTimeEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <clocale>

using namespace quillane;
using TimeFormat = LayoutConstants::TimeFormat;
using DateFormatStyle = LayoutConstants::DateFormatStyle;

namespace {

struct StyleCase
{
    const char *region;
    TimeFormat timeFormat;
    const char16_t *dateField; // the panel's date field
    const char16_t *menuDate;  // the end of a recent note's menu title
    const char16_t *menuTooltip;
    const char16_t *pdfDateRow; // with the default date style, long
    const char16_t *stamp;      // the editor's time stamp
};

// 14:30 on 8 January 2026. ICU writes a narrow no-break space before the region's am/pm.
const StyleCase cases[] = {
    {"en_AU", TimeFormat::system, u"08/01/2026 2:30 pm", u"8 Jan, 2:30\u202Fpm", u"8 Jan 2026, 2:30\u202Fpm",
     u"8 January 2026 at 2:30 pm", u"2:30 pm"},
    {"en_AU", TimeFormat::twelveHour, u"08/01/2026 2:30 pm", u"8 Jan 2:30 pm", u"8 Jan 2026, 2:30 pm",
     u"8 January 2026 at 2:30 pm", u"2:30 pm"},
    {"en_AU", TimeFormat::twentyFourHour, u"08/01/2026 14:30", u"8 Jan 14:30", u"8 Jan 2026, 14:30",
     u"8 January 2026 at 14:30", u"14:30"},
    {"en_GB", TimeFormat::system, u"08/01/2026 14:30", u"8 Jan, 14:30", u"8 Jan 2026, 14:30",
     u"8 January 2026 at 14:30", u"14:30"},
    {"en_GB", TimeFormat::twelveHour, u"08/01/2026 2:30 pm", u"8 Jan 2:30 pm", u"8 Jan 2026, 2:30 pm",
     u"8 January 2026 at 2:30 pm", u"2:30 pm"},
    {"en_GB", TimeFormat::twentyFourHour, u"08/01/2026 14:30", u"8 Jan 14:30", u"8 Jan 2026, 14:30",
     u"8 January 2026 at 14:30", u"14:30"},
    {"en_US", TimeFormat::system, u"01/08/2026 2:30 pm", u"Jan 8, 2:30\u202FPM", u"Jan 8, 2026, 2:30\u202FPM",
     u"8 January 2026 at 2:30 pm", u"2:30 pm"},
    {"en_US", TimeFormat::twelveHour, u"01/08/2026 2:30 pm", u"Jan 8 2:30 pm", u"Jan 8, 2026, 2:30 pm",
     u"8 January 2026 at 2:30 pm", u"2:30 pm"},
    {"en_US", TimeFormat::twentyFourHour, u"01/08/2026 14:30", u"Jan 8 14:30", u"Jan 8, 2026, 14:30",
     u"8 January 2026 at 14:30", u"14:30"},
};

// The region ctest started this run in (its LC_ALL is that region's UTF-8 locale), or none.
std::optional<QString> regionOfTheRun()
{
    const QString region = qEnvironmentVariable("QUILLANE_TEST_REGION");
    return region.isEmpty() ? std::nullopt : std::optional<QString>(region);
}

void expectEveryPlace(const StyleCase &c)
{
    // Local time, which the field shows and every text is written in.
    const QDateTime at(QDate(2026, 1, 8), QTime(14, 30));
    const QString where = QStringLiteral("%1, %2").arg(QLatin1String(c.region), c.timeFormat.id());

    QWidget parent;
    ScrollableDateField field(&parent);
    field.setTimeFormat(c.timeFormat);
    field.setDate(at);
    auto *edit = qobject_cast<QDateTimeEdit *>(field.focusTarget());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QString::fromUtf16(c.dateField)) << qPrintable(where);

    RecentNote note;
    note.matterNumber = QStringLiteral("013456");
    note.noteTypeName = QStringLiteral("File Note");
    note.createdAt = at;
    EXPECT_EQ(note.menuTitle(c.timeFormat),
              QStringLiteral("013456 \u2014 File Note \u2014 ") + QString::fromUtf16(c.menuDate))
        << qPrintable(where);
    EXPECT_EQ(note.dateText(c.timeFormat), QString::fromUtf16(c.menuTooltip)) << qPrintable(where);

    EXPECT_EQ(LayoutConstants::formatDateTime(at, c.timeFormat, DateFormatStyle::long_),
              QString::fromUtf16(c.pdfDateRow))
        << qPrintable(where);
    EXPECT_EQ(LayoutConstants::formatTime(at, c.timeFormat), QString::fromUtf16(c.stamp)) << qPrintable(where);
}

} // namespace

TEST(RegionalTimeStyle, everyPlaceShowsTheSameClockAndTheRegionsDateOrder)
{
    const std::optional<QString> region = regionOfTheRun();
    if (region) {
        // The run's locale must exist, or the C library and Qt would quietly fall back to "C".
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << qPrintable(*region) << " was not generated";
        ASSERT_EQ(LayoutConstants::currentRegionLocale(), *region);
    }
    int checked = 0;
    for (const StyleCase &c : cases) {
        if (region && *region != QLatin1String(c.region))
            continue;
        std::optional<LayoutConstants::ScopedRegionLocale> scoped;
        if (!region)
            scoped.emplace(QString::fromLatin1(c.region));
        expectEveryPlace(c);
        ++checked;
    }
    EXPECT_EQ(checked, region ? 3 : 9);
}

TEST(RegionalTimeStyle, aChangedSettingRestylesAnOpenDateField)
{
    const LayoutConstants::ScopedRegionLocale region(QStringLiteral("en_GB"));
    QWidget parent;
    ScrollableDateField field(&parent);
    auto *edit = qobject_cast<QDateTimeEdit *>(field.focusTarget());
    ASSERT_NE(edit, nullptr);
    const QDateTime at(QDate(2026, 1, 8), QTime(14, 30));
    field.setDate(at);
    int reported = 0;
    field.onDateChanged = [&](const QDateTime &) { ++reported; };

    field.setTimeFormat(TimeFormat::twelveHour);
    EXPECT_EQ(edit->text(), QStringLiteral("08/01/2026 2:30 pm"));
    field.setTimeFormat(TimeFormat::system);
    EXPECT_EQ(edit->text(), QStringLiteral("08/01/2026 14:30"));
    EXPECT_EQ(field.date(), at);
    // A new style is not an edit of the note's date.
    EXPECT_EQ(reported, 0);
}
