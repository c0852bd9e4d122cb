/*
 * Checks how recorded notes become the entities that FileNoteQuery hands out: their title,
 * subtitle, id and matter. The first tests convert a single note directly, without a store. The
 * later ones record notes in a fixture's recent list and look them up through the query, by path,
 * by words or as the whole list. Order matters there, as the note recorded last is expected first.
 */
#include "app/intents/FileNoteQuery.h"

#include "tests/app/intents/IntentFixture.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// Builds a record without writing a file: the path only has to look right for the conversion. Each
// call gives a new id, and type, format and time are the same throughout, so cases differ just in
// what they pass.
RecentNote noteAt(const QString &path, std::optional<QString> number, std::optional<QString> client,
                  std::optional<QString> description, const QString &body = QString())
{
    RecentNote n;
    n.id = QUuid::createUuid();
    n.fileURL = QUrl::fromLocalFile(path);
    n.matterNumber = number;
    n.clientName = client;
    n.noteTypeName = QStringLiteral("Telephone Attendance");
    n.noteDescription = description;
    n.bodyText = body;
    n.outputFormat = QStringLiteral("pdf");
    // Local time with no zone given, so the expected 9:30 holds wherever the tests run.
    n.createdAt = QDateTime(QDate(2026, 1, 8), QTime(9, 30));
    return n;
}

TEST(FileNoteEntity, TitleJoinsMatterTypeAndDescription)
{
    const QString folder = QStringLiteral("/m/013456 - SMITH John - Estate of");
    struct Case
    {
        RecentNote note;
        QString title;
    };
    // A missing description and one of nothing but white space both drop the last part of the
    // title along with its dash. One with some text is kept as it is, down to the line break
    // before "Call". With neither number nor client, the title starts with the name of the folder,
    // here "Misc".
    const Case cases[] = {
        {noteAt(folder + QStringLiteral("/a.pdf"), QStringLiteral("013456"), QStringLiteral("SMITH John"),
                QStringLiteral("Call with agent")),
         QStringLiteral("013456 SMITH John \u2014 Telephone Attendance \u2014 Call with agent")},
        {noteAt(folder + QStringLiteral("/a.pdf"), QStringLiteral("013456"), QStringLiteral("SMITH John"),
                std::nullopt),
         QStringLiteral("013456 SMITH John \u2014 Telephone Attendance")},
        {noteAt(folder + QStringLiteral("/a.pdf"), QStringLiteral("013456"), QStringLiteral("SMITH John"),
                QStringLiteral(" \t ")),
         QStringLiteral("013456 SMITH John \u2014 Telephone Attendance")},
        {noteAt(folder + QStringLiteral("/a.pdf"), QStringLiteral("013456"), QStringLiteral("SMITH John"),
                QStringLiteral("\nCall")),
         QStringLiteral("013456 SMITH John \u2014 Telephone Attendance \u2014 \nCall")},
        {noteAt(QStringLiteral("/m/Misc/a.pdf"), std::nullopt, std::nullopt, std::nullopt),
         QStringLiteral("Misc \u2014 Telephone Attendance")},
    };
    for (const Case &c : cases) {
        const FileNoteEntity e = FileNoteQuery::make(c.note, ParsingPattern::PatternType::legal);
        EXPECT_EQ(e.title, c.title);
        // The file's path serves as the id, not the record's own id, which is why entitiesFor
        // takes paths.
        EXPECT_EQ(e.id, c.note.fileURL.path());
        ASSERT_TRUE(e.matter.has_value());
    }
}

// The subtitle is the note's date and time as the tray's recent notes show it to the region.
TEST(FileNoteEntity, SubtitleWritesTheDateAndTimeForTheRegion)
{
    // Built once, before a region is set: the entity keeps the time itself, and toJson words it
    // for the region in force at that moment.
    const FileNoteEntity e = FileNoteQuery::make(
        noteAt(QStringLiteral("/m/Misc/a.pdf"), std::nullopt, std::nullopt, std::nullopt),
        ParsingPattern::PatternType::legal);
    // The Australian and American forms have a narrow no-break space, U+202F, before the am or AM;
    // an ordinary space would not compare equal.
    const std::pair<const char *, const char16_t *> cases[] = {
        {"en_GB", u"8 Jan 2026, 09:30"},
        {"en_AU", u"8 Jan 2026, 9:30\u202Fam"},
        {"en_US", u"Jan 8, 2026, 9:30\u202FAM"},
    };
    for (const auto &[region, subtitle] : cases) {
        // Holds for one pass of the loop and ends with it, so no region carries over to the next
        // case or test.
        const LayoutConstants::ScopedRegionLocale scoped(QString::fromLatin1(region));
        EXPECT_EQ(FileNoteQuery::toJson(e).value(QStringLiteral("subtitle")).toString(), QString::fromUtf16(subtitle))
            << region;
    }
}

TEST(FileNoteQuery, FindsRecentNotesByExactPathAndByWords)
{
    IntentFixture f;
    const QString folder = f.makeMatter();
    const RecentNote call = noteAt(folder + QStringLiteral("/2026-01-08 01 Telephone Attendance - Call with agent.pdf"),
                                   QStringLiteral("013456"), QStringLiteral("SMITH John"),
                                   QStringLiteral("Call with agent"), QStringLiteral("probate body"));
    const RecentNote cafe = noteAt(folder + QStringLiteral("/2026-01-08 02 Telephone Attendance - Caf\u00E9.pdf"),
                                   QStringLiteral("013456"), QStringLiteral("SMITH John"), QStringLiteral("Caf\u00E9"));
    // Recorded in this order, so cafe comes before call in the lists expected below.
    f.recent.record(call);
    f.recent.record(cafe);
    const FileNoteQuery query(f.environment());

    const auto paths = [](const QList<FileNoteEntity> &entities) {
        QStringList out;
        for (const auto &e : entities)
            out.append(e.id);
        return out;
    };
    EXPECT_EQ(paths(query.recentEntities()), (QStringList{cafe.fileURL.path(), call.fileURL.path()}));
    // The answer follows the ids asked for: a path that isn't recorded is left out, and one asked
    // for twice comes back twice.
    EXPECT_EQ(paths(query.entitiesFor({call.fileURL.path(), QStringLiteral("/nowhere.pdf"), call.fileURL.path()})),
              (QStringList{call.fileURL.path(), call.fileURL.path()}));
    // Paths are compared exactly, so a trailing slash is enough to miss.
    EXPECT_TRUE(query.entitiesFor({call.fileURL.path() + u'/'}).isEmpty());

    struct Case
    {
        QString text;
        QStringList found;
    };
    // All the words have to be found, in any order and whatever their case, so "smith call" leaves
    // out the other SMITH note. Accents are ignored too: "cafe" finds "Café". Empty text gives the
    // whole recent list, in its own order.
    const Case cases[] = {
        {QStringLiteral("smith call"), {call.fileURL.path()}},
        {QStringLiteral("CALL smith"), {call.fileURL.path()}},
        {QStringLiteral("probate"), {}}, // the body is not searched
        {QStringLiteral("cafe"), {cafe.fileURL.path()}},
        {QStringLiteral(""), {cafe.fileURL.path(), call.fileURL.path()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(paths(query.entitiesMatching(c.text)), c.found);
    }
}

// Notes recorded by an earlier version, which kept no matter folder, lying in their matters'
// "Correspondence": each is named and filed for its matter folder, with reading details from folder
// names on (the number and client recorded where the folder's name gave them) and off.
TEST(FileNoteQuery, NamesANoteOfAnEarlierVersionForItsMatterFolder)
{
    // The optional number and client are what the old record holds; title and matterNumber are
    // what the query must make of it.
    struct Case
    {
        QString matter;
        bool reading;
        std::optional<QString> number;
        std::optional<QString> client;
        QString title;
        std::optional<QString> matterNumber;
    };
    const QString practice = QStringLiteral("Practice Management");
    const QString smith = IntentFixture::smith;
    const QString number = QStringLiteral("013456");
    // Reading off changes the title and not the matter: the last case is named by the whole folder
    // name, yet its matter still has the number 013456.
    const Case cases[] = {
        {practice, true, {}, {}, QStringLiteral("Practice Management \u2014 File Note"), {}},
        {practice, false, {}, {}, QStringLiteral("Practice Management \u2014 File Note"), {}},
        {smith, true, number, QStringLiteral("SMITH John"), QStringLiteral("013456 SMITH John \u2014 File Note"),
         number},
        {smith, false, {}, {}, smith + QStringLiteral(" \u2014 File Note"), number},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.matter.toStdString() + (c.reading ? " reading on" : " reading off"));
        // A fixture for each case, since the reading setting and the recent list belong to it and
        // the test expects exactly one recent note.
        IntentFixture f;
        f.settings.setEnableMatterParsing(c.reading);
        const QString matter = f.makeMatter(c.matter);
        RecentNote note = noteAt(f.dir.writeFile(QStringLiteral("Matters/") + c.matter
                                                     + QStringLiteral("/Correspondence/2026-01-08 01 File Note.pdf"),
                                                 "%PDF-1.7\n"),
                                 c.number, c.client, std::nullopt);
        note.noteTypeName = QStringLiteral("File Note");
        f.recent.record(note);
        const FileNoteQuery query(f.environment());

        const QList<FileNoteEntity> recent = query.recentEntities();
        ASSERT_EQ(recent.size(), 1);
        EXPECT_EQ(recent.first().title.toStdString(), c.title.toStdString());
        ASSERT_TRUE(recent.first().matter.has_value());
        // The matter is the folder above Correspondence, not the one the file lies in.
        EXPECT_EQ(recent.first().matter->id.toStdString(), matter.toStdString());
        EXPECT_EQ(recent.first().matter->matterNumber, c.matterNumber);
        const QJsonObject json = FileNoteQuery::toJson(recent.first());
        EXPECT_EQ(json.value(QStringLiteral("matter")).toObject().value(QStringLiteral("folder")).toString(), matter);
        // The first word of the folder's name, "Practice" for the first two cases, has to find the
        // note through its matter.
        EXPECT_EQ(query.entitiesMatching(c.matter.section(u' ', 0, 0)).size(), 1);
        EXPECT_TRUE(query.entitiesMatching(QStringLiteral("correspondence")).isEmpty()) << "named for the subfolder";
    }
}

} // namespace
