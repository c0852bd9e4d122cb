#include "app/storage/RecentNote.h"

#include "tests/app/storage/RecentNoteFixture.h"

#include "Vellumcraft/DateFormatter.h"

#include <QDir>
#include <QFileInfo>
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
    n.matterFolderPath = QStringLiteral("/m/013456 - SMITH John");
    EXPECT_EQ(n.matterLabel(), QStringLiteral("013456 - SMITH John")) << "the matter's folder, not the file's own";
}

// Where a note's matter folder is: the one it was saved for while that is the folder holding the file
// or the one above it; else, for a record that doesn't name it, a file moved since or a record naming
// a folder no save could have given, the folder holding the file, or its parent when that is one of
// the matter subfolders.
TEST(RecentNoteTexts, MatterFolderOfTheNote)
{
    MatterContextResolver::Configuration configuration;
    configuration.subfolderNames = {QStringLiteral("Correspondence"), QStringLiteral("Advice")};
    struct Case
    {
        const char *file;
        std::optional<QString> stored;
        const char *matterFolder;
    };
    const Case cases[] = {
        {"/m/Practice Management/Correspondence/01.pdf", QStringLiteral("/m/Practice Management"),
         "/m/Practice Management"},
        {"/m/Practice Management/Correspondence/01.pdf", std::nullopt, "/m/Practice Management"},
        {"/m/Practice Management/CORRESPONDENCE/01.pdf", std::nullopt, "/m/Practice Management"},
        {"/m/Practice Management/Advice/01.pdf", std::nullopt, "/m/Practice Management"},
        {"/m/Practice Management/01.pdf", std::nullopt, "/m/Practice Management"},
        {"/m/Practice Management/Invoices/01.pdf", std::nullopt, "/m/Practice Management/Invoices"},
        // Saved through the panel's folder menu into another of the matter's folders.
        {"/m/Practice Management/Invoices/01.pdf", QStringLiteral("/m/Practice Management"), "/m/Practice Management"},
        // A folder chosen as the matter although it is named like a subfolder.
        {"/m/Correspondence/01.pdf", QStringLiteral("/m/Correspondence"), "/m/Correspondence"},
        // Moved to another matter since it was saved.
        {"/m/Precedents/Correspondence/01.pdf", QStringLiteral("/m/Practice Management"), "/m/Precedents"},
        {"/m/Practice Management Old/Correspondence/01.pdf", QStringLiteral("/m/Practice Management"),
         "/m/Practice Management Old"},
        {"/Correspondence/01.pdf", std::nullopt, "/Correspondence"},
        // Named by no save: a folder further up, the root among them, would file new notes there.
        {"/m/Practice Management/Correspondence/01.pdf", QStringLiteral("/"), "/m/Practice Management"},
        {"/m/Practice Management/Correspondence/01.pdf", QStringLiteral("/m"), "/m/Practice Management"},
        {"/m/Practice Management/Invoices/2026/01.pdf", QStringLiteral("/m/Practice Management"),
         "/m/Practice Management/Invoices/2026"},
        {"/Correspondence/01.pdf", QStringLiteral("/"), "/Correspondence"},
        {"/m/Practice Management/Correspondence/01.pdf", QStringLiteral("m/Practice Management"),
         "/m/Practice Management"},
        // The same folder written another way.
        {"/m/Practice Management/Correspondence/01.pdf", QStringLiteral("/m/Practice Management/Correspondence/.."),
         "/m/Practice Management"},
    };
    for (const Case &c : cases) {
        RecentNote n = note(QString::fromUtf8(c.file));
        n.matterNumber.reset();
        n.clientName.reset();
        n.matterFolderPath = c.stored;
        const RecentNote named = n.withMatterFolder(configuration);
        EXPECT_EQ(named.matterFolder(), QString::fromUtf8(c.matterFolder)) << c.file;
        EXPECT_EQ(named.matterLabel(), QDir(QString::fromUtf8(c.matterFolder)).dirName()) << c.file;
        // Unnamed, a record is never taken past the folder above the note's own.
        const QString holding = QFileInfo(QString::fromUtf8(c.file)).path();
        EXPECT_TRUE(n.matterFolder() == holding || n.matterFolder() == QFileInfo(holding).path()) << c.file;
    }
}

// A note that names no matter folder, or has left it, in a folder of the matter's own that is none
// of the configuration's subfolders ("Misc", "Misc/2024"): its matter is the one the walk up finds,
// as for a note started there; no matter above leaves the folder itself, and so does `manual`.
TEST(RecentNoteTexts, AnotherSubfolderOfAMatterFindsTheMatterAbove)
{
    MatterContextResolver::Configuration manual;
    manual.folderDetectionMethod = FolderDetectionMethod::manual;
    struct Case
    {
        const char *file;
        std::optional<QString> stored;
        MatterContextResolver::Configuration configuration;
        const char *matterFolder;
    };
    const Case cases[] = {
        {"/m/013456 - SMITH John/Misc/01.pdf", std::nullopt, {}, "/m/013456 - SMITH John"},
        {"/m/013456 - SMITH John/Misc/2024/01.pdf", std::nullopt, {}, "/m/013456 - SMITH John"},
        {"/m/013456 - SMITH John/Misc/01.pdf", QStringLiteral("/m/020001 - JONES Ann"), {}, "/m/013456 - SMITH John"},
        {"/m/013456 - SMITH John/01.pdf", std::nullopt, {}, "/m/013456 - SMITH John"},
        {"/m/Practice Management/Misc/01.pdf", std::nullopt, {}, "/m/Practice Management/Misc"},
        {"/m/013456 - SMITH John/Misc/01.pdf", std::nullopt, manual, "/m/013456 - SMITH John/Misc"},
        {"/m/Practice Management/Correspondence/01.pdf", std::nullopt, manual, "/m/Practice Management"},
    };
    for (const Case &c : cases) {
        RecentNote n = note(QString::fromUtf8(c.file));
        n.matterFolderPath = c.stored;
        EXPECT_EQ(n.withMatterFolder(c.configuration).matterFolder(), QString::fromUtf8(c.matterFolder)) << c.file;
    }
}

} // namespace
