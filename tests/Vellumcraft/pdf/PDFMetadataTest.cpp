/*
 * Checks the title, subject, keywords and author that PDFMetadata derives from a FileNote. The
 * cases start from sampleNote, change the note fields under test before construction, and compare
 * the results with exact strings, so order, separators and trimming count as well.
 */
#include "PdfTestSupport.h"

#include "Vellumcraft/pdf/PDFMetadata.h"

#include <gtest/gtest.h>

using namespace quillane;
using namespace pdftest;

namespace {

const QString kDash = QStringLiteral(" \u2013 ");

TEST(PDFMetadata, BuiltFromAMatterNote)
{
    const PDFMetadata m(sampleNote(QString()));
    EXPECT_EQ(m.title, QStringLiteral("Telephone Attendance – SMITH John – Estate of – Call with agent"));
    EXPECT_EQ(m.subject, QStringLiteral("013456 – SMITH John – Estate of"));
    EXPECT_EQ(m.keywords, QStringList({"Telephone Attendance", "013456", "SMITH John", "Estate of"}));
    EXPECT_EQ(m.author, QStringLiteral("Sam Lawyer"));
    EXPECT_EQ(m.creator, QStringLiteral("Vellumcraft"));

    FileNote amended = sampleNote(QString());
    // The amendment time equals the creation time, so it is the presence of amendedAt, not a later
    // date, that must add the keyword at the end.
    amended.amendedAt = amended.createdAt;
    EXPECT_EQ(PDFMetadata(amended).keywords.last(), QStringLiteral("amended"));
}

TEST(PDFMetadata, FallsBackToTheFolderAndDropsBlanks)
{
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/matters/Loose papers"));
    FileNote note = sampleNote(QString());
    // With only a folder for context, its last path component stands in for client and matter in
    // title and subject, but is not expected among the keywords.
    note.context = MatterContext(folder, folder);
    note.noteDescription = QStringLiteral("   ");
    note.author = QStringLiteral("  ");
    note.amendedAt = note.createdAt;
    const PDFMetadata m(note);
    EXPECT_EQ(m.title, QStringLiteral("Telephone Attendance") + kDash + QStringLiteral("Loose papers"));
    EXPECT_EQ(m.subject, QStringLiteral("Loose papers"));
    EXPECT_EQ(m.keywords, QStringList({"Telephone Attendance", "amended"}));
    EXPECT_FALSE(m.author.has_value());
}

TEST(PDFMetadata, KeywordsAreUniqueIgnoringCase)
{
    FileNote note = sampleNote(QString());
    note.noteType = NoteType::fileNote();
    note.context.clientName = QStringLiteral("SMITH John");
    note.context.matterType = QStringLiteral("file note");
    note.context.matterNumber = std::nullopt;
    // The first spelling wins: "file note" repeats the note type and "smith JOHN" the client, so
    // both drop out, while " extra " is trimmed and kept.
    const PDFMetadata m(note, {QStringLiteral("smith JOHN"), QStringLiteral(" extra ")});
    EXPECT_EQ(m.keywords, QStringList({"File Note", "SMITH John", "extra"}));
    // A client without a matter type is the party alone.
    note.context.matterType = std::nullopt;
    EXPECT_EQ(PDFMetadata(note).title, QStringLiteral("File Note") + kDash + QStringLiteral("SMITH John") + kDash
                                           + QStringLiteral("Call with agent"));
}

} // namespace
