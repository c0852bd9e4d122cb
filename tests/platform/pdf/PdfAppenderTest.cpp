/*
 * Exercises an appender that adds an incremental update to a finished PDF. The tests build a small
 * four-object file in memory, open it, and check what is read from it, the bytes that an update
 * adds behind it, and which inputs open turns down. Updates follow one order: open, then blank
 * out, reserve or replace objects, then finish, which returns the original bytes followed by the
 * changed objects, a new table and a trailer. The last test covers string encoding and decoding,
 * which need no open file.
 */
#include "platform/pdf/PdfAppender.h"

#include <gtest/gtest.h>

using quillane::pdf::PdfAppender;

namespace {

// A file laid out the way cairo writes one: a classic cross-reference table, one section.
QByteArray smallFile()
{
    QByteArray pdf = "%PDF-1.5\n%\xB5\xED\xAE\xFB\n";
    // Offsets are noted as each object is written, so the table below matches the bytes. The
    // list's length after the append is also the object's number, starting at 1.
    QList<qsizetype> offsets;
    auto object = [&](const QByteArray &body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Pages /Kids [ ] /Count 0 >>");
    // Packs the string escapes into one value: an escaped bracket, the octal \051 for a closing
    // bracket, a doubled backslash, a line continuation that vanishes, and a balanced pair that
    // needs no escape.
    object("<< /Producer (cairo \\(1.16\\051 \\\\ x\\\n y (z))\n   /Title (T) >>");
    object("<< /Type /Catalog % a comment\n   /Pages 1 0 R\n   /Extra << /Metadata 1 0 R >> /Names [ /Metadata ]\n>>");
    object("<< /Length 4 /Interpolate false /Subtype /Image >>\nstream\nabcd\nendstream");
    const qsizetype xref = pdf.size();
    // Five entries: the free entry 0 and the four objects. Table entries have a fixed width, which
    // is why the offsets are padded to ten digits.
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 5\n   /Root 3 0 R\n   /Info 2 0 R\n>>\nstartxref\n" + QByteArray::number(xref)
           + "\n%%EOF\n";
    return pdf;
}

TEST(PdfAppender, ReadsTheObjectsItUpdates)
{
    auto pdf = PdfAppender::open(smallFile());
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->root(), 3);
    EXPECT_EQ(pdf->info(), 2);
    const auto catalog = pdf->dictionary(3);
    ASSERT_TRUE(catalog);
    // Keys of nested dictionaries and names inside arrays are values, not keys of the catalog.
    EXPECT_LT(PdfAppender::valueOf(*catalog, "/Metadata"), 0);
    // The comment between /Type and /Pages in the catalog has to be skipped to get here.
    EXPECT_EQ(catalog->mid(PdfAppender::valueOf(*catalog, "/Pages"), 5), "1 0 R");
    const auto info = pdf->dictionary(2);
    ASSERT_TRUE(info);
    EXPECT_EQ(PdfAppender::literalString(*info, PdfAppender::valueOf(*info, "/Producer")),
              QByteArray("cairo (1.16) \\ x y (z)"));
    EXPECT_EQ(pdf->objectsWithKey("/Interpolate"), QList<int>{4});
    EXPECT_FALSE(pdf->dictionary(9).has_value());
}

TEST(PdfAppender, AppendsAnUpdateThatLeavesTheOriginalInPlace)
{
    const QByteArray original = smallFile();
    auto pdf = PdfAppender::open(original);
    ASSERT_TRUE(pdf);
    ASSERT_TRUE(pdf->blankOut(4, "/Interpolate"));
    const int added = pdf->reserve();
    EXPECT_EQ(added, 5);
    pdf->replace(added, "<< /Type /Metadata >>");
    // Object 3 is replaced after object 5, yet the update below starts with 3: the output goes by
    // object number, not by order of calls.
    pdf->replace(3, "<< /Type /Catalog /Pages 1 0 R /Metadata 5 0 R >>");
    const QByteArray out = pdf->finish();

    // Same length and offsets: the flag is blanked where it stood.
    ASSERT_GT(out.size(), original.size());
    QByteArray expected = original;
    const qsizetype flag = expected.indexOf("/Interpolate false");
    // "/Interpolate false" is 18 characters, so 18 spaces keep every later offset valid.
    expected.replace(flag, 18, QByteArray(18, ' '));
    EXPECT_EQ(out.left(original.size()), expected);
    const QByteArray update = out.mid(original.size());
    EXPECT_TRUE(update.startsWith("3 0 obj\n<< /Type /Catalog"));
    EXPECT_TRUE(update.contains("xref\n3 1\n" + QByteArray::number(original.size()).rightJustified(10, '0')
                                + " 00000 n \n5 1\n"));
    // /Size is the highest object number plus one, here 5 + 1, and /Prev points to the original
    // table.
    EXPECT_TRUE(
        update.contains("/Size 6 /Root 3 0 R /Info 2 0 R /Prev " + QByteArray::number(original.indexOf("xref\n"))));
    EXPECT_TRUE(update.endsWith("%%EOF\n"));
    // The same content gives the same identifier.
    EXPECT_EQ(out, pdf->finish());
}

TEST(PdfAppender, RefusesFilesItCannotUpdateSafely)
{
    const QByteArray good = smallFile();
    // Apart from the first case, the edits touch the table or what follows it, so the objects stay
    // at their offsets and each case fails for its own reason.
    const QByteArray cases[] = {
        QByteArray("not a pdf"),
        QByteArray(good).replace("trailer\n<< /Size 5", "trailer\n<< /Prev 10 /Size 5"), // an earlier update
        QByteArray(good).replace("trailer\n<< /Size 5", "trailer\n<< /Encrypt 2 0 R /Size 5"),
        QByteArray(good).replace("/Root 3 0 R", "/Root 7 0 R"),  // no such object
        QByteArray(good).replace("startxref\n", "startxref\n1"), // offset past the end
        QByteArray(good).replace("xref\n0 5", "xref\n0 9"),      // table cut short
        QByteArray(good).replace("0000000000 65535 f", "0000000000 65535 x"),
    };
    for (const QByteArray &c : cases)
        EXPECT_FALSE(PdfAppender::open(c).has_value()) << c.right(120).toStdString();
}

TEST(PdfAppender, WritesTextStringsReadersDecode)
{
    EXPECT_EQ(PdfAppender::textString(QStringLiteral("A (b) \\ c")), QByteArray("(A \\(b\\) \\\\ c)"));
    EXPECT_EQ(PdfAppender::textString(QStringLiteral("é–")), QByteArray("<FEFF00E92013>"));
    // A character beyond U+FFFF is written as its UTF-16 surrogate pair, here D83D DE00.
    EXPECT_EQ(PdfAppender::textString(QStringLiteral("\U0001F600")), QByteArray("<FEFFD83DDE00>"));
    EXPECT_EQ(PdfAppender::textString(QString()), QByteArray("()"));
    // \101 is octal for A, and the escaped bracket does not count as an opening one, so the last
    // bracket ends the string.
    EXPECT_EQ(PdfAppender::literalString("(a\\101\\(b)", 0), QByteArray("aA(b"));
    EXPECT_FALSE(PdfAppender::literalString("(never closed", 0).has_value());
}

} // namespace
