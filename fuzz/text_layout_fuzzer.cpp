// Lays out note bodies built from every kind of break opportunity (spaces, zero-width spaces, soft
// hyphens, no-break spaces, ideographic text, combining marks, symbols only a fallback font has,
// right-to-left runs) in several faces and widths. The layout breaks most paragraphs itself over
// glyphs shaped once; its lines must start where pango's own layout of the same text starts them,
// and must tile the text.
#include "platform/pdf/TextEngine.h"
#include "platform/pdf/TextLayout.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace quillane::pdf;

namespace {

// Pango's own char-wrapped layout is quadratic in a word's length; longer inputs would only time out.
constexpr qsizetype kMaxChars = 3000;

const Font kFonts[] = {
    {FontFamily::userInterface, 11, FontWeight::regular, false},
    {FontFamily::userInterface, 11, FontWeight::bold, false},
    {FontFamily::monospaced, 10, FontWeight::regular, false},
    {FontFamily::userInterface, 16, FontWeight::semibold, false},
};

const char16_t *const kPieces[] = {
    u"a",
    u"e",
    u"m",
    u"i",
    u"word",
    u" ",
    u"a b",
    u"\u200B",
    u"\u00AD",
    u"\u00A0",
    u"\u202F",
    u"-",
    u"/",
    u"\u2014",
    u"\u6F22",
    u"\u5B57",
    u"\u3002",
    u"\u304B",
    u"\u0301",
    u"\u0308",
    u"e\u0301",
    u"\u263A",
    u"\u2603",
    u"\U0001F600",
    u"\U0001F600\U0001F3FD",
    u"\U0001F468\u200D\U0001F469",
    u"\u05E9\u05DC\u05D5\u05DD",
    u"\u0645\u0631\u062D\u0628\u0627",
    u"ff",
    u"fi",
    u"1",
    u".",
};

struct Fuzz
{
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    bool done() const { return at >= size; }
};

struct PangoLines
{
    QList<qsizetype> starts;
    double usedWidth = 0;
};

PangoLines pangoLines(const TextEngine &engine, const AttributedText &text, double width)
{
    const ParagraphFormat &format = text.runs.first().paragraph;
    const QByteArray utf8 = text.text.toUtf8();
    PangoLayout *layout = pango_layout_new(engine.context());
    pango_layout_set_font_description(layout, engine.fontDescription(text.runs.first().font));
    pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
    PangoAttrList *attrs = pango_attr_list_new();
    qsizetype byte = 0;
    for (const TextRun &run : text.runs) {
        const qsizetype bytes = text.text.mid(run.start, run.length).toUtf8().size();
        PangoAttribute *font = pango_attr_font_desc_new(engine.fontDescription(run.font));
        font->start_index = guint(byte);
        font->end_index = guint(byte + bytes);
        pango_attr_list_insert(attrs, font);
        byte += bytes;
    }
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    const double left = std::min(format.firstLineHeadIndent, format.headIndent);
    pango_layout_set_indent(layout, int(std::lround((format.firstLineHeadIndent - format.headIndent) * PANGO_SCALE)));
    pango_layout_set_width(layout, int(std::lround((width - left) * PANGO_SCALE)));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    PangoLines out;
    PangoLayoutIter *iter = pango_layout_get_iter(layout);
    do {
        const PangoLayoutLine *line = pango_layout_iter_get_line_readonly(iter);
        out.starts.append(QString::fromUtf8(utf8.left(line->start_index)).size());
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        out.usedWidth = std::max(out.usedWidth, left + double(logical.x + logical.width) / PANGO_SCALE);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    g_object_unref(layout);
    return out;
}

// Width of characters [from, to) of the text set on one line in their fonts, the spaces it ends
// with left out, in points.
double pangoWidth(const TextEngine &engine, const AttributedText &text, qsizetype from, qsizetype to)
{
    while (to > from && text.text[to - 1].isSpace())
        --to;
    AttributedText part;
    for (const TextRun &run : text.runs) {
        const qsizetype start = std::max(run.start, from);
        const qsizetype end = std::min(run.start + run.length, to);
        if (end > start)
            part.append(text.text.mid(start, end - start), run.font, 0, ParagraphFormat{});
    }
    return part.text.isEmpty() ? 0 : TextLayout(engine, part, std::nullopt).usedWidth();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TextEngine engine;
    Fuzz in{data, size};
    // Columns from a narrow header cell to a full page, indented as list items are.
    const double width = 100 + in.next() * 1.5;
    ParagraphFormat format;
    format.lineSpacing = 4;
    const uint8_t indents = in.next();
    format.firstLineHeadIndent = (indents & 0x0F) * 2.0;
    format.headIndent = (indents >> 4) * 2.0;

    AttributedText text;
    while (!in.done() && text.text.size() < kMaxChars) {
        const uint8_t b = in.next();
        const Font &font = kFonts[(b >> 6) & 3];
        QString piece = QString::fromUtf16(kPieces[(b & 0x3F) % std::size(kPieces)]);
        // A count byte makes runs long enough to reach the long-word and long-item paths; a run
        // of one break character is not a text anyone writes.
        const bool breaks = piece.size() == 1 && QStringLiteral(" \u200B\u00AD\u00A0\u202F-/\u2014.").contains(piece);
        const int repeat = (b & 0x20) && !breaks ? 1 + in.next() % 64 : 1;
        piece = piece.repeated(std::min<qsizetype>(repeat, (kMaxChars - text.text.size()) / piece.size() + 1));
        text.append(piece, font, 0, format);
    }
    if (text.text.isEmpty())
        return 0;

    const TextLayout layout(engine, text, width);
    cairo_surface_t *surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t *cr = cairo_create(surface);
    layout.draw(cr, 0, layout.lines().size(), 0, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    const PangoLines reference = pangoLines(engine, text, width);
    const QList<qsizetype> &expected = reference.starts;
    qsizetype next = 0;
    for (const LayoutLine &line : layout.lines()) {
        if (line.start != next || line.length <= 0) {
            std::fprintf(stderr, "lines do not tile the text at %lld\n", (long long)line.start);
            std::abort();
        }
        next += line.length;
    }
    if (next != text.text.size()) {
        std::fprintf(stderr, "lines end at %lld of %lld\n", (long long)next, (long long)text.text.size());
        std::abort();
    }
    QList<qsizetype> starts;
    for (const LayoutLine &line : layout.lines())
        starts.append(line.start);
    // Right-to-left paragraphs are pango's to lay out, and in those the layout spares pango a word
    // over 500 characters by letting it break anywhere: there the lines only have to tile the text.
    bool rightToLeft = false;
    qsizetype word = 0;
    qsizetype longestWord = 0;
    for (QChar c : text.text) {
        rightToLeft = rightToLeft || c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
        word = c.isSpace() ? 0 : word + 1;
        longestWord = std::max(longestWord, word);
    }
    if (rightToLeft && longestWord > 500)
        return 0;
    // Every line starts where pango allows a break, if only by character.
    const QByteArray utf8 = text.text.toUtf8();
    const int chars = int(g_utf8_strlen(utf8.constData(), utf8.size()));
    std::vector<PangoLogAttr> attrs(size_t(chars) + 1);
    pango_get_log_attrs(utf8.constData(), int(utf8.size()), -1, pango_language_get_default(), attrs.data(), chars + 1);
    const auto attrAt = [&](qsizetype utf16) -> const PangoLogAttr & {
        const QByteArray before = text.text.left(utf16).toUtf8();
        return attrs[size_t(g_utf8_strlen(before.constData(), before.size()))];
    };
    for (qsizetype start : starts) {
        if (start > 0 && !attrAt(start).is_char_break && !attrAt(start).is_line_break) {
            std::fprintf(stderr, "a line starts at %lld, where nothing may break\n", (long long)start);
            std::abort();
        }
    }
    // No line reaches much further past the column than pango's own, which may put a character
    // wider than what is left of a line on either side of the break.
    if (layout.usedWidth() > std::max(width, reference.usedWidth) + 5) {
        std::fprintf(stderr, "lines %.3f pt wide, pango's %.3f pt\n", layout.usedWidth(), reference.usedWidth);
        std::abort();
    }
    // Where pango fits every line of a text in one face by breaking between words, the lines
    // start where pango starts them, but for a line that reaches the column's edge within a hair,
    // which pango's fit test and the sum of shaped widths may judge differently (the lines after
    // it differ in turn). Where faces change mid-word, pango's own breaking has quirks of its own.
    const double left = std::min(format.firstLineHeadIndent, format.headIndent);
    bool byWords = reference.usedWidth <= width + 0.01;
    for (const TextRun &run : text.runs)
        byWords = byWords && run.font == text.runs.first().font;
    for (qsizetype start : expected)
        byWords = byWords && (start == 0 || attrAt(start).is_line_break);
    if (byWords && starts != expected) {
        qsizetype i = 0;
        while (i < starts.size() && i < expected.size() && starts[i] == expected[i])
            ++i;
        const qsizetype line = i - 1;
        const qsizetype ours = i < starts.size() ? starts[i] : text.text.size();
        const qsizetype theirs = i < expected.size() ? expected[i] : text.text.size();
        const double indent = line == 0 ? std::max(0.0, format.firstLineHeadIndent - format.headIndent)
                                        : std::max(0.0, format.headIndent - format.firstLineHeadIndent);
        const double available = width - left - indent;
        const double longer = pangoWidth(engine, text, starts[line], std::max(ours, theirs));
        if (std::abs(longer - available) > 0.25) {
            std::fprintf(stderr,
                         "line %lld: pango starts the next line at %lld, the layout at %lld (%.3f of %.3f pt)\n",
                         (long long)line, (long long)theirs, (long long)ours, longer, available);
            std::abort();
        }
    }
    return 0;
}
