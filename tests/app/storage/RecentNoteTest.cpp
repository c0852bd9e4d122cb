#include "app/storage/RecentNote.h"

#include "tests/app/storage/RecentNoteFixture.h"

#include "Vellumcraft/DateFormatter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

using recentnotefixture::note;

TEST(RecentNoteTexts, MatterLabelAndMenuTitle)
{
    DateFormatter::ScopedTimeZone zone("Australia/Sydney");
    LayoutConstants::ScopedRegionLocale region(QStringLiteral("en_AU"));
    RecentNote n = note(QStringLiteral("/m/013456 - SMITH John/Correspondence/01.pdf"), QStringLiteral("  \t "));
    n.matterNumber = QStringLiteral(" 013456 ");
    n.durationMinutes = 0;
    n.createdAt = QDateTime(QDate(2026, 1, 8), QTime(14, 30), QTimeZone("Australia/Sydney"));

    EXPECT_EQ(n.matterLabel(), QStringLiteral("013456 SMITH John"));
    EXPECT_EQ(n.menuTitle(LayoutConstants::TimeFormat::twentyFourHour),
              QStringLiteral("013456 SMITH John \u2014 Telephone Attendance \u2014 8 Jan 14:30"));
    n.noteDescription = QStringLiteral(" Call ");
    n.durationMinutes = 12;
    EXPECT_EQ(
        n.menuTitle(LayoutConstants::TimeFormat::twelveHour),
        QStringLiteral("013456 SMITH John \u2014 Telephone Attendance \u2014 Call \u2014 12 min \u2014 8 Jan 2:30 pm"));
    EXPECT_TRUE(n.menuTitle(LayoutConstants::TimeFormat::system).contains(QStringLiteral("8 Jan")));
    EXPECT_TRUE(
        n.dateText(LayoutConstants::TimeFormat::twentyFourHour).startsWith(QStringLiteral("8 Jan 2026, 14:30")));

    n.matterNumber = QStringLiteral("  ");
    n.clientName.reset();
    EXPECT_EQ(n.matterLabel(), QStringLiteral("Correspondence")) << "the file's own folder, not the matter's";
}

} // namespace
