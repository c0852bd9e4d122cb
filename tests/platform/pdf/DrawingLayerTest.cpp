/*
 * Tests the PDF drawing layer from text layout up to the finished archival file. The layout tests
 * compare line positions with fixed numbers and with Pango's own layout of the same text. The
 * document tests draw through CairoPdfContext, pass its bytes to ArchivalFinisher and inspect the
 * result with qpdf and pdfinfo. Pages and structure elements are opened and closed in nested
 * order, and finish comes last.
 */
#include "PdfTestSupport.h"

#include "platform/pdf/ArchivalFinisher.h"
#include "platform/pdf/CairoPdfContext.h"
#include "platform/pdf/PdfImage.h"
#include "platform/pdf/TextEngine.h"
#include "platform/pdf/TextLayout.h"

// Must come before the qpdf headers, which read it to decide how to treat their old PointerHolder
// type. With 4 they leave it out and use std::shared_ptr, as the code below does.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <pango/pangocairo.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

using namespace quillane::pdf;
using namespace pdftest;

namespace {

// The 11 point size enters the expected line height below: 11 * 1.2102 + 4 is about 17.31 points.
const Font kBody{FontFamily::userInterface, 11, FontWeight::regular, false};

// Puts the tab stop at the head indent, so text after a marker's tab starts at the same x as the
// wrapped lines under it.
ParagraphFormat listFormat(double first, double head)
{
    ParagraphFormat f;
    f.lineSpacing = 4;
    f.firstLineHeadIndent = first;
    f.headIndent = head;
    f.tabStop = head;
    return f;
}

TEST(TextLayout, LinesTileTheTextAndStackWithTheirSpacing)
{
    TextEngine engine;
    AttributedText text(QStringLiteral("First paragraph that is long enough to wrap onto a second line here.\n"), kBody,
                        0, listFormat(0, 0));
    text.append(QStringLiteral("Second"), kBody, 0, listFormat(0, 0));
    const TextLayout layout(engine, text, 200);
    const auto &lines = layout.lines();
    // The first paragraph must wrap to two lines and the second adds one. The check also guards
    // the indexing from the end further down.
    ASSERT_GE(lines.size(), 3);
    qsizetype next = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines must join without gap or overlap, so the newline and the spaces at a wrap belong
        // to some line too. A caller can then map any text position to a line.
        EXPECT_EQ(lines[i].start, next);
        next = lines[i].start + lines[i].length;
        if (i > 0) {
            // Each line's box includes its line spacing, so the next one starts exactly at its
            // bottom with nothing added between them.
            EXPECT_DOUBLE_EQ(lines[i].minY, lines[i - 1].maxY);
        }
        // Inter at 11 points, plus the 4 points of line spacing.
        EXPECT_NEAR(lines[i].maxY - lines[i].minY, 11 * 1.2102 + 4, 0.1);
    }
    EXPECT_EQ(next, text.text.size());
    EXPECT_EQ(layout.lineText(lines.size() - 1), QStringLiteral("Second"));
    EXPECT_NE(lines[lines.size() - 2].paragraph, lines.last().paragraph);
    // The height therefore includes the spacing below the last line.
    EXPECT_DOUBLE_EQ(layout.height(), lines.last().maxY);
}

TEST(TextLayout, ListItemsHangAtTheirHeadIndent)
{
    TextEngine engine;
    const AttributedText item(
        QStringLiteral("\u2022\tAn item long enough that it wraps onto the next line of the list"), kBody, 0,
        listFormat(16, 27));
    const TextLayout layout(engine, item, 200);
    ASSERT_GE(layout.lines().size(), 2);
    EXPECT_DOUBLE_EQ(layout.lines()[0].x, 16);
    EXPECT_DOUBLE_EQ(layout.lines()[1].x, 27);
    // The marker's tab ends at the head indent: "•\tX" is as wide as the indent plus "X".
    const TextLayout marker(engine, AttributedText(QStringLiteral("\u2022\tX"), kBody, 0, listFormat(16, 27)),
                            std::nullopt);
    // The used width is measured from x = 0, not from the indent. The marker starts at 16, the tab
    // carries on to 27, and the X adds its own width.
    EXPECT_NEAR(marker.usedWidth(), 27 + engine.width(QStringLiteral("X"), kBody), 0.01);
}

// The lines as pango's own layout breaks the same text: the reference for the lines the layout
// breaks itself over glyphs shaped once.
struct ReferenceLine
{
    // An index in UTF-16 units, as in QString, not one of Pango's byte offsets.
    qsizetype start;
    double x;
    double baseline;
    // The bottom of the line with the paragraph's line spacing added, to match LayoutLine.
    double maxY;
};

struct ReferenceLayout
{
    QList<ReferenceLine> lines;
    double usedWidth = 0;
};

// Lays the text out with a PangoLayout and converts the result to points and UTF-16 indices. The
// format of the first run is applied to the whole text, so the runs passed in must share one
// paragraph format and must not be empty.
ReferenceLayout pangoLines(const TextEngine &engine, const AttributedText &text, double width)
{
    const ParagraphFormat &format = text.runs.first().paragraph;
    const QByteArray utf8 = text.text.toUtf8();
    // Uses the engine's own context, so both layouts work with the same fonts and font options.
    PangoLayout *layout = pango_layout_new(engine.context());
    pango_layout_set_font_description(layout, engine.fontDescription(text.runs.first().font));
    pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
    PangoAttrList *attrs = pango_attr_list_new();
    for (const TextRun &run : text.runs) {
        PangoAttribute *font = pango_attr_font_desc_new(engine.fontDescription(run.font));
        font->start_index = guint(text.text.left(run.start).toUtf8().size());
        font->end_index = guint(text.text.left(run.start + run.length).toUtf8().size());
        // The list takes ownership of the attribute, so it isn't freed here.
        pango_attr_list_insert(attrs, font);
    }
    // Stops Pango from drawing a hyphen where it breaks at a soft hyphen, which would widen the
    // line. A new attribute covers the whole text unless its range is set.
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    // Pango has no left margin, so the smaller indent is taken off here and added back to each x
    // below. A negative indent makes Pango shift every line but the first: 16 and 27 give left 16
    // and indent -11, and a width of 240 leaves 224.
    const double left = std::min(format.firstLineHeadIndent, format.headIndent);
    pango_layout_set_indent(layout, int(std::lround((format.firstLineHeadIndent - format.headIndent) * PANGO_SCALE)));
    pango_layout_set_width(layout, int(std::lround((width - left) * PANGO_SCALE)));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (format.tabStop) {
        PangoTabArray *tabs = pango_tab_array_new(1, FALSE);
        // Tab positions are counted from the layout's left edge, so a stop at 27 with left 16
        // becomes 11.
        pango_tab_array_set_tab(tabs, 0, PANGO_TAB_LEFT, int(std::lround((*format.tabStop - left) * PANGO_SCALE)));
        pango_layout_set_tabs(layout, tabs);
        pango_tab_array_free(tabs);
    }

    ReferenceLayout out;
    QList<ReferenceLine> &lines = out.lines;
    double y = 0;
    PangoLayoutIter *iter = pango_layout_get_iter(layout);
    // Even an empty layout has one line, so the body can run before the first test.
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        const PangoLayoutLine *line = pango_layout_iter_get_line_readonly(iter);
        // Pango stacks its lines without our line spacing. Subtracting logical.y leaves the
        // baseline's distance from the top of its own line, which is then added to the y kept
        // here.
        const double baseline = y + double(pango_layout_iter_get_baseline(iter) - logical.y) / PANGO_SCALE;
        const double maxY = y + double(logical.height) / PANGO_SCALE + format.lineSpacing;
        // The way back from bytes to UTF-16 units: the bytes before the line are decoded and
        // counted.
        lines.append({QString::fromUtf8(utf8.left(line->start_index)).size(), left + double(logical.x) / PANGO_SCALE,
                      baseline, maxY});
        // logical.x already holds the line's indent, so the sum is the right edge measured from x
        // = 0, like usedWidth in the layout under test.
        out.usedWidth = std::max(out.usedWidth, left + double(logical.x + logical.width) / PANGO_SCALE);
        y = maxY;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    g_object_unref(layout);
    return out;
}

// Runs one table of awkward texts through both layouts and requires the same breaks and positions.
// The layout under test shapes its glyphs once, so kerning, ligatures and tabs at a break are
// where it could drift from Pango.
TEST(TextLayout, BreaksLinesWherePangoWould)
{
    const Font bold{FontFamily::userInterface, 11, FontWeight::bold, false};
    const Font code{FontFamily::monospaced, 10, FontWeight::regular, false};
    const Font heading{FontFamily::userInterface, 16, FontWeight::semibold, false};
    const QString sentence = QStringLiteral(
        "Spoke with the agent about the sale of the property and the settlement date. ");
    struct Case
    {
        const char *name;
        std::vector<std::pair<QString, Font>> runs;
        double width;
        // These defaults let a case stop after its width: no indents and no tab stop.
        double firstLineIndent = 0;
        double headIndent = 0;
        std::optional<double> tabStop = std::nullopt;
    };
    const QString bullet = QStringLiteral("\u2022\t");
    // The numbers after the runs are the width, first line indent, head indent and tab stop, in
    // that order.
    const Case cases[] = {
        {"wrapping body", {{sentence.repeated(4), kBody}}, 200},
        {"paragraph of a thousand words", {{sentence.repeated(80), kBody}}, 451},
        {"hanging list item", {{sentence.repeated(3), kBody}}, 240, 16, 27},
        {"indented first line", {{sentence.repeated(3), kBody}}, 240, 20, 0},
        {"faces of different heights",
         {{QStringLiteral("Review "), kBody},
          {QStringLiteral("clause 10"), code},
          {QStringLiteral(" before the "), kBody},
          {QStringLiteral("contract is exchanged"), bold},
          {QStringLiteral(" and confirm the "), kBody},
          {QStringLiteral("deposit arrangements"), heading},
          {QStringLiteral(" with the other side by Friday."), kBody}},
         150},
        {"spaces at the margin", {{QStringLiteral("word      ").repeated(30), kBody}}, 97},
        {"word wider than the line",
         {{QStringLiteral("Supercalifragilistic expialidocious andthensomemorewithoutspaces"), kBody}},
         55},
        {"ligatures broken by character", {{QStringLiteral("affiffle").repeated(20), kBody}}, 40},
        {"word long enough for zero-width breaks", {{QString(800, QLatin1Char('m')), kBody}}, 150},
        {"marks, emoji and symbols",
         {{QStringLiteral("Cafe\u0301 re\u0301sume\u0301 \U0001F600\U0001F3FD na\u00EFve \u00BD \u2014 co\u00F6perate ")
               .repeated(6),
           kBody}},
         120},
        {"bulleted item", {{bullet + sentence.repeated(3), kBody}}, 240, 16, 27, 27},
        {"numbered item with a bold start",
         {{QStringLiteral("12.\t"), kBody}, {QStringLiteral("Deposit"), bold}, {sentence.repeated(2), kBody}},
         240,
         16,
         34,
         34},
        {"nested item", {{bullet + sentence.repeated(2), kBody}}, 300, 32, 43, 43},
        {"item whose first word does not fit after the marker",
         {{bullet + QStringLiteral("Supercalifragilisticexpialidocious and so on"), kBody}},
         80,
         16,
         27,
         27},
        {"item whose marker reaches past the stop", {{QStringLiteral("(viii)\t") + sentence, kBody}}, 240, 16, 20, 20},
        {"item with its stop past the line", {{bullet + sentence, kBody}}, 30, 16, 40, 40},
        {"item with no text after its marker", {{bullet, kBody}}, 240, 16, 27, 27},
        {"tab inside the text of an item", {{bullet + QStringLiteral("Fee\t") + sentence, kBody}}, 240, 16, 27, 27},
        {"no-break spaces wider than the line", {{QStringLiteral("Fee ") + QString(60, QChar(0x00A0)), kBody}}, 100},
        // Long runs with no space but with breaks, their symbol drawn from a fallback font: the
        // item before the symbol is long enough to be cut into pieces.
        {"zero-width spaces and a fallback symbol",
         {{QStringLiteral("ab\u200B").repeated(250) + QStringLiteral("\u263A")
               + QStringLiteral("ff\u200B").repeated(90),
           kBody}},
         150},
        {"soft hyphens and a fallback symbol",
         {{QStringLiteral("ab\u00AD").repeated(250) + QStringLiteral("\u263A")
               + QStringLiteral("cd\u00AD").repeated(90),
           kBody}},
         150},
    };
    TextEngine engine;
    for (const Case &c : cases) {
        ParagraphFormat format = listFormat(c.firstLineIndent, c.headIndent);
        // Overrides the stop that listFormat put at the head indent, so "hanging list item" is
        // laid out with indents but no stop.
        format.tabStop = c.tabStop;
        AttributedText text;
        for (const auto &[s, font] : c.runs)
            text.append(s, font, 0, format);
        const TextLayout layout(engine, text, c.width);
        const ReferenceLayout reference = pangoLines(engine, text, c.width);
        const QList<ReferenceLine> &expected = reference.lines;
        // Equal to within floating-point rounding, not merely close: both sides should come from
        // the same whole Pango units.
        EXPECT_DOUBLE_EQ(layout.usedWidth(), reference.usedWidth) << c.name;
        // Has to stop the test on a mismatch, since the loop indexes the layout's lines by the
        // reference's count.
        ASSERT_EQ(layout.lines().size(), expected.size()) << c.name;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const LayoutLine &line = layout.lines()[i];
            EXPECT_EQ(line.start, expected[i].start) << c.name << " line " << i;
            EXPECT_DOUBLE_EQ(line.x, expected[i].x) << c.name << " line " << i;
            EXPECT_DOUBLE_EQ(line.baseline, expected[i].baseline) << c.name << " line " << i;
            EXPECT_DOUBLE_EQ(line.maxY, expected[i].maxY) << c.name << " line " << i;
        }
    }
}

TEST(TextLayout, HostileTextStaysBounded)
{
    TextEngine engine;
    QElapsedTimer timer;
    timer.start();
    // One 50,000-character word wraps by character; emoji, right-to-left text and stray surrogates lay out.
    const TextLayout word(engine, AttributedText(QString(50000, QLatin1Char('x')), kBody, 0), 300);
    EXPECT_GT(word.lines().size(), 100);
    // The last line ends at the last character, so none were dropped on the way.
    EXPECT_EQ(word.lines().last().start + word.lines().last().length, 50000);
    // Broken by character, every line but the last is full.
    EXPECT_EQ(word.lineText(0).size(), word.lineText(1).size());
    // Puts half a surrogate pair and a NUL in the middle of the text, so what follows them must
    // survive as well.
    const QString mixed = QStringLiteral("Hello \U0001F600 \u05E9\u05DC\u05D5\u05DD ") + QChar(0xD800) + QChar(0)
                          + QStringLiteral("end");
    const TextLayout odd(engine, AttributedText(mixed, kBody, 0), 300);
    EXPECT_EQ(odd.lines().size(), 1);
    // Counted in UTF-16 units: the emoji takes two, and the lone surrogate and the NUL one each.
    EXPECT_EQ(odd.lines()[0].length, mixed.size());
    // The limit covers both layouts above and is loose enough for a slow machine, yet catches work
    // that grows with the square of the length.
    EXPECT_LT(timer.elapsed(), 5000);

    ParagraphFormat oneLine;
    // With truncation the text is shortened to fit a single line instead of wrapping; the small
    // margin in the width check allows for rounding.
    oneLine.truncation = Truncation::middle;
    const TextLayout cut(engine, AttributedText(QString(500, QLatin1Char('y')), kBody, 0, oneLine), 100);
    EXPECT_EQ(cut.lines().size(), 1);
    EXPECT_LE(cut.usedWidth(), 100.01);
}

TEST(TextLayout, CharactersWithNoVisibleFormAreNeitherDrawnNorMeasured)
{
    TextEngine engine;
    const double plain = TextLayout(engine, AttributedText(QStringLiteral("ab"), kBody, 0), 300).usedWidth();
    // Control characters, noncharacters and format characters, for some of which Pango would
    // otherwise draw a box with the code in it. U+1FFFE and U+13430 are surrogate pairs in a
    // QString, so hiding has to work on whole code points.
    const QString hidden[] = {QStringLiteral("\u0007"),     QString(QChar(0)),
                              QStringLiteral("\u007F"),     QStringLiteral("\u009B"),
                              QStringLiteral("\uFFFF"),     QStringLiteral("\uFDD0"),
                              QStringLiteral("\U0001FFFE"), QStringLiteral("\u0001\u001B\u0008"),
                              QStringLiteral("\uFFF9"),     QStringLiteral("\u0600"),
                              QStringLiteral("\U00013430")};
    for (const QString &h : hidden) {
        const QString text = QStringLiteral("a") + h + QStringLiteral("b");
        const TextLayout layout(engine, AttributedText(text, kBody, 0), 300);
        EXPECT_NEAR(layout.usedWidth(), plain, 0.001) << qPrintable(text.toUtf8().toHex());
        // TextEngine measures by a path of its own, and both must agree or text placed by its
        // measured width would be off.
        EXPECT_NEAR(engine.width(text, kBody), plain, 0.001) << qPrintable(text.toUtf8().toHex());
        ASSERT_EQ(layout.lines().size(), 1);
        EXPECT_EQ(layout.lines()[0].length, text.size()); // the lines still cover every character
    }
    // Next line, like the line and paragraph separators, breaks the line and draws nothing.
    for (const char16_t separator : {u'\u0085', u'\u2028', u'\u2029'}) {
        const QString text = QStringLiteral("a") + QChar(separator) + QStringLiteral("b");
        const TextLayout layout(engine, AttributedText(text, kBody, 0), 300);
        EXPECT_EQ(layout.lines().size(), 2) << qPrintable(text.toUtf8().toHex());
        // With a and b on separate lines the used width is that of the wider letter, which is less
        // than the two side by side.
        EXPECT_LT(layout.usedWidth(), plain) << qPrintable(text.toUtf8().toHex());
        EXPECT_LT(engine.width(text, kBody), plain) << qPrintable(text.toUtf8().toHex());
    }
    // A tab still moves to the next stop.
    EXPECT_GT(TextLayout(engine, AttributedText(QStringLiteral("a\tb"), kBody, 0), 300).usedWidth(), plain + 10);
}

// The title holds characters that XML must escape and the two keywords must be joined, so the XMP
// checks below can tell whether both happen.
DocumentInfo sampleInfo()
{
    DocumentInfo info;
    info.title = QStringLiteral("Title & <more>");
    info.creator = QStringLiteral("Vellumcraft");
    info.author = QStringLiteral("Sam");
    info.subject = QStringLiteral("013456");
    info.keywords = {QStringLiteral("a"), QStringLiteral("b")};
    return info;
}

TEST(CairoPdfContext, FinishesATaggedArchivalFile)
{
    auto context = CairoPdfContext::create(sampleInfo());
    ASSERT_TRUE(context);
    TextEngine engine;
    const TextLayout text(engine, AttributedText(QStringLiteral("Hello"), kBody, 0), 200);
    context->beginPage(595, 842);
    context->beginStructure(StructureType::L);
    context->beginStructure(StructureType::LI);
    // Drawn while LI is open inside L, so the text belongs to the list item. The elements are then
    // closed in reverse order.
    context->drawText(text, QPointF(72, 72));
    context->endStructure(StructureType::LI);
    context->endStructure(StructureType::L);
    context->endPage();
    const auto drawn = context->finish();
    ASSERT_TRUE(drawn);
    const auto bytes = ArchivalFinisher::finish(*drawn, sampleInfo());
    ASSERT_TRUE(bytes);
    const QString path = writePdf(QStringLiteral("layer.pdf"), *bytes);
    // Each entry is the path from the root to an element, so "L>LI" shows the nesting as well as
    // the order.
    EXPECT_EQ(structureOrder(path), QStringList({"L", "L>LI"}));

    const QJsonObject objects = qpdfObjects(path);
    QJsonObject catalog,
        trailer = objects.value(QStringLiteral("trailer")).toObject().value(QStringLiteral("value")).toObject();
    // The catalog's object number isn't fixed, so it is looked for by its /Type.
    for (const QJsonValue &o : objects) {
        if (o.toObject().value(QStringLiteral("value")).toObject().value(QStringLiteral("/Type"))
            == QStringLiteral("/Catalog"))
            catalog = o.toObject().value(QStringLiteral("value")).toObject();
    }
    EXPECT_EQ(catalog.value(QStringLiteral("/MarkInfo")).toObject().value(QStringLiteral("/Marked")), QJsonValue(true));
    EXPECT_EQ(catalog.value(QStringLiteral("/OutputIntents")).toArray().size(), 1);
    EXPECT_EQ(trailer.value(QStringLiteral("/ID")).toArray().size(), 2);
    // /Metadata is a reference such as "7 0 R"; the part before the first space is the object
    // number that qpdf takes. The stream is printed undecoded, so the checks below also require
    // the XMP to be stored uncompressed.
    const QString xmp = QString::fromUtf8(
        runTool(QStringLiteral("qpdf"),
                {QStringLiteral("--show-object=")
                     + catalog.value(QStringLiteral("/Metadata")).toString().section(QLatin1Char(' '), 0, 0),
                 QStringLiteral("--raw-stream-data"), path}));
    EXPECT_TRUE(xmp.contains(QStringLiteral("<pdfaid:part>2</pdfaid:part>")));
    EXPECT_TRUE(xmp.contains(QStringLiteral("<pdfaid:conformance>B</pdfaid:conformance>")));
    EXPECT_TRUE(xmp.contains(QStringLiteral("Title &amp; &lt;more&gt;")));
    EXPECT_TRUE(xmp.contains(QStringLiteral("<pdf:Keywords>a, b</pdf:Keywords>")));
    // pdfinfo shows the title unescaped, unlike the XMP, where the same title has to appear as XML
    // entities.
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {path}));
    EXPECT_TRUE(info.contains(QStringLiteral("Title:           Title & <more>")));
    EXPECT_TRUE(info.contains(QStringLiteral("Tagged:          yes")));
}

TEST(CairoPdfContext, ABrokenDocumentGivesNoBytes)
{
    // Restoring a state that was never saved puts the cairo context in an error state part-way.
    auto context = CairoPdfContext::create(sampleInfo());
    ASSERT_TRUE(context);
    context->beginPage(595, 842);
    context->restoreState();
    context->endPage();
    // A cairo context keeps its first error and ignores later drawing, so the failure is still
    // visible after the page has ended.
    EXPECT_FALSE(context->isHealthy());
    EXPECT_FALSE(context->finish().has_value());

    // Input that can't be parsed gives an empty result, not an exception or the same bytes back.
    EXPECT_FALSE(ArchivalFinisher::finish(QByteArray("not a pdf"), sampleInfo()).has_value());
}

// A document drawn by the cairo context, with a logo, as it is before finishing.
QByteArray drawnDocument()
{
    auto context = CairoPdfContext::create(sampleInfo());
    TextEngine engine;
    const TextLayout text(engine, AttributedText(QStringLiteral("Hello"), kBody, 0), 200);
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer writes straight into png, so the bytes are there once save returns.
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    context->beginPage(595, 842);
    context->beginStructure(StructureType::P);
    context->drawText(text, QPointF(72, 72));
    context->endStructure(StructureType::P);
    // The image is what brings the "/Interpolate false" entry into cairo's output, which the test
    // below searches for.
    context->drawImage(*PdfImage::decode(png), QRectF(72, 100, 40, 20));
    context->endPage();
    // A failed finish turns into an empty array, which the caller has to check for.
    return context->finish().value_or(QByteArray());
}

TEST(ArchivalFinisher, AppendsToCairosFileAndRewritesAnyOther)
{
    // cairo's file gets the archival objects appended: what it wrote stays byte for byte, but for
    // the interpolation flag blanked where it stood.
    const QByteArray drawn = drawnDocument();
    ASSERT_FALSE(drawn.isEmpty());
    const auto appended = ArchivalFinisher::finish(drawn, sampleInfo());
    ASSERT_TRUE(appended);
    const qsizetype flag = drawn.indexOf("/Interpolate false");
    ASSERT_GT(flag, 0);
    EXPECT_TRUE(appended->startsWith(drawn.left(flag)));
    // The flag is 18 characters long and is overwritten with 18 spaces. With the length unchanged,
    // every later byte offset in cairo's cross-reference table still holds.
    EXPECT_EQ(appended->mid(flag, 18), QByteArray(18, ' '));
    EXPECT_EQ(appended->mid(flag + 18, drawn.size() - flag - 18), drawn.mid(flag + 18));
    // /Prev links the appended cross-reference section to cairo's earlier one, which is how a PDF
    // reader finds the objects left in place.
    EXPECT_TRUE(appended->contains("/Prev "));
    writePdf(QStringLiteral("appended.pdf"), *appended);

    // A file with a cross-reference stream is not one the update reads: qpdf rewrites it whole.
    QPDF pdf;
    // QPDF reads from this memory without copying it, so drawn must outlive pdf.
    pdf.processMemoryFile("drawn.pdf", drawn.constData(), size_t(drawn.size()));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Objects packed into object streams can be located only through a cross-reference stream, so
    // this setting forces one into the file.
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    const std::shared_ptr<Buffer> streams = writer.getBufferSharedPointer();
    const QByteArray other(reinterpret_cast<const char *>(streams->getBuffer()), qsizetype(streams->getSize()));
    const auto rewritten = ArchivalFinisher::finish(other, sampleInfo());
    ASSERT_TRUE(rewritten);
    // Leaves out the last 64 bytes, so a result that kept the file and changed just its tail would
    // fail here too.
    EXPECT_FALSE(rewritten->startsWith(other.left(other.size() - 64)));
    writePdf(QStringLiteral("rewritten.pdf"), *rewritten);
}

TEST(PdfImage, DecodesOnlyRealImages)
{
    EXPECT_FALSE(PdfImage::decode(QByteArray()).has_value());
    // Starts with a valid GIF signature but has no image behind it, so looking at the signature
    // alone isn't enough.
    EXPECT_FALSE(PdfImage::decode(QByteArray("GIF89a but not really")).has_value());
    QImage wide(20000, 1, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "PNG"));
    const auto image = PdfImage::decode(png);
    ASSERT_TRUE(image.has_value());
    // The size is in the image's own pixels, and even an extreme width must come back without
    // being scaled down.
    EXPECT_EQ(image->size(), QSizeF(20000, 1));
}

} // namespace
