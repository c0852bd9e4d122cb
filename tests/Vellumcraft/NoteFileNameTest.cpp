/*
 * Checks how a note's file name is built from date, number, type and description, and how the next
 * free number is read back from the names in a folder. Building removes unsuitable characters,
 * then cuts the parts and the whole name to limits counted in UTF-8 bytes. Reading takes the
 * number after a given date prefix, and the next number is one above the highest found. The date
 * prefix follows the local time zone, so the naming tests run in Sydney time; the number tests
 * pass the prefix as text and need no zone.
 */
#include "Vellumcraft/DateFormatter.h"
#include "Vellumcraft/FileNote.h"
#include "Vellumcraft/TextUtils.h"

#include "Fixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cerrno>

using namespace quillane;

namespace {

class NoteFileName : public ::testing::Test
{
protected:
    DateFormatter::ScopedTimeZone zone{"Australia/Sydney"};

    // A missing custom type and an empty one are different inputs, although both end up using the
    // built-in type's name.
    static FileNote noteWith(const std::optional<QString> &description, const NoteType &type = NoteType::fileNote(),
                             const std::optional<QString> &customType = std::nullopt)
    {
        FileNote n = fixtures::note(type);
        n.noteDescription = description;
        n.customTypeName = customType;
        return n;
    }
};

// Ends with the " - " that belongs to a description; names without one are spelt out in full.
const QString kHead = QStringLiteral("2026-01-08 01 File Note - ");

} // namespace

TEST_F(NoteFileName, datePrefixIsTheLocalDate)
{
    EXPECT_EQ(fixtures::note().datePrefix(), QStringLiteral("2026-01-08"));
    // 20:00 UTC on 7 January is already 07:00 on 8 January in Sydney, so the same instant gives
    // two prefixes depending on the zone.
    const QDateTime lateUtcEvening = fixtures::utc(2026, 1, 7, 20, 0);
    EXPECT_EQ(FileNote::datePrefix(lateUtcEvening), QStringLiteral("2026-01-08"));
    DateFormatter::ScopedTimeZone utc("UTC");
    EXPECT_EQ(FileNote::datePrefix(lateUtcEvening), QStringLiteral("2026-01-07"));
}

TEST_F(NoteFileName, buildsNames)
{
    struct Case
    {
        const char *what;
        std::optional<QString> description;
        std::optional<QString> customType;
        int number;
        QString extension;
        QString expected;
    };
    // Blanks and tabs are trimmed before the description is judged, so " \t " counts as none. A
    // line break is not trimmed: "\n" counts as a description, loses its one character and becomes
    // "Note". In ". note" the full stop goes after the trim, so the blank behind it stays. Numbers
    // are padded to two digits, and 100 keeps its three.
    const Case cases[] = {
        {"no description", std::nullopt, std::nullopt, 1, QStringLiteral("pdf"),
         QStringLiteral("2026-01-08 01 File Note.pdf")},
        {"empty description", QString(), std::nullopt, 1, QStringLiteral("pdf"),
         QStringLiteral("2026-01-08 01 File Note.pdf")},
        {"blank description", QStringLiteral(" \t "), std::nullopt, 1, QStringLiteral("pdf"),
         QStringLiteral("2026-01-08 01 File Note.pdf")},
        {"removed characters leave no blank", QStringLiteral("Re: Smith/Jones?"), std::nullopt, 1, QStringLiteral("md"),
         QStringLiteral("2026-01-08 01 File Note - Re SmithJones.md")},
        {"leading dots", QStringLiteral("...hidden"), std::nullopt, 1, QStringLiteral("pdf"),
         kHead + QStringLiteral("hidden.pdf")},
        {"dot then blank", QStringLiteral(". note"), std::nullopt, 1, QStringLiteral("pdf"),
         kHead + QStringLiteral(" note.pdf")},
        {"only removed characters", QStringLiteral("???"), std::nullopt, 1, QStringLiteral("pdf"),
         kHead + QStringLiteral("Note.pdf")},
        {"a line break alone", QStringLiteral("\n"), std::nullopt, 1, QStringLiteral("pdf"),
         kHead + QStringLiteral("Note.pdf")},
        {"trailing dots and inner blanks stay", QStringLiteral("a  b..."), std::nullopt, 1, QStringLiteral("pdf"),
         kHead + QStringLiteral("a  b....pdf")},
        {"number 7", std::nullopt, std::nullopt, 7, QStringLiteral("pdf"),
         QStringLiteral("2026-01-08 07 File Note.pdf")},
        {"number 100", std::nullopt, std::nullopt, 100, QStringLiteral("pdf"),
         QStringLiteral("2026-01-08 100 File Note.pdf")},
        {"custom type", std::nullopt, QStringLiteral("Mediation: Day 1"), 2, QStringLiteral("pdf"),
         QStringLiteral("2026-01-08 02 Mediation Day 1.pdf")},
        {"empty custom type", std::nullopt, QString(), 2, QStringLiteral("pdf"),
         QStringLiteral("2026-01-08 02 File Note.pdf")},
        {"custom type of removed characters", std::nullopt, QStringLiteral("<|>"), 2, QStringLiteral("pdf"),
         QStringLiteral("2026-01-08 02 Note.pdf")},
        {"format characters inside an emoji go", QStringLiteral("Hi \U0001F468\u200D\U0001F469"), std::nullopt, 1,
         QStringLiteral("pdf"), kHead + QStringLiteral("Hi \U0001F468\U0001F469.pdf")},
        {"controls inside the text go", QStringLiteral("a\u0007b\u200Bc\u0085d"), std::nullopt, 1,
         QStringLiteral("pdf"), kHead + QStringLiteral("abcd.pdf")},
    };
    // The label in "what" names the failing case, since several share the same expected name.
    for (const Case &c : cases)
        EXPECT_EQ(noteWith(c.description, NoteType::fileNote(), c.customType).fileName(c.number, c.extension),
                  c.expected)
            << c.what;

    EXPECT_EQ(
        noteWith(QStringLiteral("Call with agent"), NoteType::telephoneAttendance()).fileName(3, QStringLiteral("pdf")),
        QStringLiteral("2026-01-08 03 Telephone Attendance - Call with agent.pdf"));
}

TEST_F(NoteFileName, cutsPartsAndNamesToTheirByteLimits)
{
    const QString letters300(300, u'x');
    // A single part may take 200 bytes.
    EXPECT_EQ(FileNote::sanitizeFileNameComponent(letters300), QString(200, u'x'));
    const QString euros = QString(100, QChar(0x20AC)); // 3 bytes each
    // 200 / 3 leaves room for 66 whole characters, or 198 bytes; a 67th would need 201.
    EXPECT_EQ(FileNote::sanitizeFileNameComponent(euros), QString(66, QChar(0x20AC)));

    // A long type name stays under the limit without any description.
    const QString longType =
        noteWith(std::nullopt, NoteType::fileNote(), letters300).fileName(1, QStringLiteral("pdf"));
    // 14 bytes of date and number, 200 of type and 4 of extension make 218.
    EXPECT_EQ(longType, QStringLiteral("2026-01-08 01 ") + QString(200, u'x') + QStringLiteral(".pdf"));

    // A 300-letter description: its part is cut to 200 bytes, which fits.
    EXPECT_EQ(noteWith(letters300, NoteType::telephoneAttendance()).fileName(3, QStringLiteral("pdf")),
              QStringLiteral("2026-01-08 03 Telephone Attendance - ") + QString(200, u'x') + QStringLiteral(".pdf"));

    // With a longer head, the description is cut so that the whole name takes at most 255 bytes.
    const QString type60(60, u'T');
    // 14 + 60 + 3 = 77 bytes. It is plain ASCII, so size() equals the byte count used below.
    const QString head = QStringLiteral("2026-01-08 03 ") + type60 + QStringLiteral(" - ");
    const QString name = noteWith(letters300, NoteType::fileNote(), type60).fileName(3, QStringLiteral("pdf"));
    EXPECT_EQ(text::utf8Length(name), 255);
    // 255 - 77 - 4 leaves 174 bytes for the description, less than the 200 a part may take.
    EXPECT_EQ(name, head + QString(255 - head.size() - 4, u'x') + QStringLiteral(".pdf"));

    // Cutting never splits a character: 4-byte emoji leave the name a few bytes short.
    const QString emoji = QStringLiteral("\U0001F600").repeated(60);
    // The same 174 bytes hold 43 emoji, or 172 bytes, and the two left over stay unused: 77 + 172
    // + 4 = 253.
    const QString emojiName = noteWith(emoji, NoteType::fileNote(), type60).fileName(3, QStringLiteral("pdf"));
    EXPECT_EQ(emojiName, head + QStringLiteral("\U0001F600").repeated(43) + QStringLiteral(".pdf"));
    EXPECT_EQ(text::utf8Length(emojiName), 253);

    // A cut that leaves only blanks drops the description with its " - ".
    const QString longHeadType(200, u't');
    // With a 200-byte type the head takes 217 bytes and the extension 4, which leaves 34. The cut
    // keeps "a" and 33 blanks, and those blanks must then be trimmed, or they would stand before
    // ".pdf".
    const QString blanksFirst = QStringLiteral("a") + QString(60, u' ') + QStringLiteral("b");
    const FileNote crowded = noteWith(QStringLiteral("  ") + blanksFirst, NoteType::fileNote(), longHeadType);
    const QString crowdedName = crowded.fileName(1, QStringLiteral("pdf"));
    EXPECT_LE(text::utf8Length(crowdedName), 255);
    EXPECT_EQ(crowdedName, QStringLiteral("2026-01-08 01 ") + longHeadType + QStringLiteral(" - a.pdf"));
    // Removing the leading full stop uncovers blanks, and the cut keeps nothing else.
    const FileNote onlyBlanks = noteWith(QStringLiteral(".") + QString(40, u' ') + QStringLiteral("x"),
                                         NoteType::fileNote(), longHeadType);
    // The 34 bytes left hold nothing but blanks from the run of 40, so no text remains and the
    // separator must go as well.
    EXPECT_EQ(onlyBlanks.fileName(1, QStringLiteral("pdf")),
              QStringLiteral("2026-01-08 01 ") + longHeadType + QStringLiteral(".pdf"));
}

TEST_F(NoteFileName, anyTextGivesABoundedName)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // Each input strains a different step: sheer length, joined emoji, unpaired surrogates,
    // combining marks, characters that are all removed, and three-byte letters.
    const QString inputs[] = {
        QString(10000, u'A'),
        family.repeated(2000),
        QString(QChar(0xD800)) + QStringLiteral("x") + QString(QChar(0xDC00)),
        QStringLiteral("e\u0301").repeated(5000),
        QStringLiteral("\u0000\u0001\u200E\u202E\uFEFF"),
        QString(3000, QChar(0x4E2D)),
    };
    for (const QString &input : inputs) {
        // Each input is used first as description alone, then as type and description together, so
        // that both parts compete for the 255 bytes.
        for (const std::optional<QString> &custom : {std::optional<QString>(), std::optional<QString>(input)}) {
            // Five digits make the fixed start longer than in the usual name, which leaves less
            // room for the text.
            const QString name = noteWith(input, NoteType::fileNote(), custom).fileName(12345, QStringLiteral("pdf"));
            EXPECT_LE(text::utf8Length(name), 255);
            EXPECT_TRUE(name.endsWith(QStringLiteral(".pdf")));
            EXPECT_TRUE(name.startsWith(QStringLiteral("2026-01-08 12345 ")));
            // A cut through the middle of a surrogate pair would show here, because the repaired
            // text would differ from the name.
            EXPECT_EQ(name, text::withValidScalars(name)) << "no unpaired surrogate survives";
            // Every character of the name is a whole character of the input or of the frame.
            EXPECT_EQ(truncatedToUTF8Bytes(name, 255), name);
        }
    }
}

TEST(NoteNumber, parsesTheNumberAfterTheDate)
{
    const QString prefix = QStringLiteral("2026-01-08");
    struct Case
    {
        QString name;
        std::optional<int> expected;
    };
    // After the prefix come optional blanks or tabs, then the number at once; a word in between
    // gives no number. One to four digits are accepted, leading zeros included, so 9999 is read
    // and 12345 is not. The run ends at the first character that is no number, as in "0003x". A
    // foreign digit or fraction inside the run refuses it whole, so "12" followed by an
    // Arabic-Indic digit is not read as 12.
    const Case cases[] = {
        {QStringLiteral("2026-01-08 12 A.pdf"), 12},
        {QStringLiteral("2026-01-08\t12"), 12},
        {QStringLiteral("2026-01-08 12345 A"), std::nullopt},
        {QStringLiteral("2026-01-08 A 12"), std::nullopt},
        {QStringLiteral("2026-01-07 12 A"), std::nullopt},
        {QStringLiteral("2026-01-0812 A"), 12},
        {QStringLiteral("2026-01-08 03 Telephone Attendance.pdf"), 3},
        {QStringLiteral("2026-01-08 3.md"), 3},
        {QStringLiteral("2026-01-08 0003x"), 3},
        {QStringLiteral("2026-01-08 9999"), 9999},
        {QStringLiteral("2026-01-08 \u0661\u0662 A"), std::nullopt}, // Arabic-Indic digits are numbers, not ASCII
        {QStringLiteral("2026-01-08 1\u00BD"), std::nullopt},        // a fraction in the run
        {QStringLiteral("2026-01-08 12\u0661"), std::nullopt},
        {QStringLiteral("2026-01-08\n12"), std::nullopt}, // only blanks and tabs are trimmed
        {QStringLiteral("2026-01-08"), std::nullopt},
        {QStringLiteral("2026-01-08\u0301 12"), std::nullopt}, // the prefix's last character is another
        {QStringLiteral("x2026-01-08 12"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileNote::parseNoteNumber(c.name, prefix), c.expected) << c.name.toStdString();
}

namespace {
// Stands in for a folder that exists but can't be read, without relying on file permissions of the
// machine running the test.
class FailingLister final : public NoteFolderLister
{
public:
    // Must be true: a missing folder is no error and would give number 1.
    bool exists(const QString &) const override { return true; }
    Result<QStringList, FolderListingError> visibleEntryNames(const QString &path) const override
    {
        // Passes the path back, so the test can check that the error reaches the caller with it
        // intact.
        return FolderListingError{EACCES, path, QStringLiteral("Permission denied")};
    }
};
} // namespace

TEST(NoteNumber, nextNumberInAFolder)
{
    const QString prefix = QStringLiteral("2026-01-08");
    testsupport::TempDir dir;
    const QUrl folder = QUrl::fromLocalFile(dir.path());

    // A folder that does not exist yet counts as empty, so its first note gets number 1.
    EXPECT_EQ(
        FileNote::nextNoteNumber(prefix, QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing"))), {}).value(), 1);
    EXPECT_EQ(FileNote::nextNoteNumber(prefix, folder, {}).value(), 1);

    dir.writeFile(QStringLiteral("2026-01-08 01 File Note.pdf"), "x");
    const QString four = dir.writeFile(QStringLiteral("2026-01-08 04 Advice Note - Call.md"), "x");
    // Hidden entries don't count; otherwise the next number would be 10.
    dir.writeFile(QStringLiteral(".2026-01-08 09 x"), "x");
    dir.writeFile(QStringLiteral("2026-01-07 11 Old.pdf"), "x");
    // The highest number decides, not the first gap: 01 and 04 give 5, although 02 and 03 are
    // free. The entry numbered 11 has another date and is ignored.
    EXPECT_EQ(FileNote::nextNoteNumber(prefix, folder, {}).value(), 5);

    // The note being amended is left out, whatever form its path takes.
    const QUrl fourViaDots = QUrl::fromLocalFile(dir.path() + QStringLiteral("/sub/../") + QFileInfo(four).fileName());
    // Without 04 the highest is 01, so the next is 2.
    EXPECT_EQ(FileNote::nextNoteNumber(prefix, folder, {fourViaDots}).value(), 2);
    EXPECT_EQ(FileNote::nextNoteNumber(prefix, folder, {QUrl::fromLocalFile(four)}).value(), 2);

    // Subfolders use up numbers just as files do, so 07 raises the next number to 8.
    dir.mkdir(QStringLiteral("2026-01-08 07 Old"));
    EXPECT_EQ(FileNote::nextNoteNumber(prefix, folder, {}).value(), 8);
    EXPECT_EQ(FileNote::nextNoteNumber(QStringLiteral("2026-01-07"), folder, {}).value(), 12);
}

TEST(NoteNumber, anUnlistableFolderFailsWithTheListingError)
{
    testsupport::TempDir dir;
    const QString file = dir.writeFile(QStringLiteral("not a folder"), "x");
    // A plain file in the folder's place must fail and not pass for a missing folder, which would
    // give 1.
    const auto notAFolder = FileNote::nextNoteNumber(QStringLiteral("2026-01-08"), QUrl::fromLocalFile(file), {});
    // Stops the test on success, since the next line reads an error that would not be there.
    ASSERT_FALSE(notAFolder.ok());
    EXPECT_EQ(notAFolder.error().posixError, ENOTDIR);

    // The listing error must come through as it is; falling back to 1 could repeat a number
    // already in use.
    const auto refused = FileNote::nextNoteNumber(QStringLiteral("2026-01-08"), QUrl::fromLocalFile(dir.path()), {},
                                                  FailingLister());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().posixError, EACCES);
    EXPECT_EQ(refused.error().path, dir.path());
}
