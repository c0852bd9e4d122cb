#include "platform/pdf/TextLayout.h"

#include "platform/pdf/TextEngine.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace quillane::pdf {

namespace {

constexpr double toPoints(int pangoUnits) { return double(pangoUnits) / PANGO_SCALE; }
int toPango(double points) { return int(std::lround(points * PANGO_SCALE)); }

// Pango's line breaking slows down with the square of a word's length once a word must be broken
// by character; a word this long gets a zero-width break opportunity between its characters,
// which lays it out the same way in linear time.
constexpr qsizetype kLongWord = 500;

bool joinsToPrevious(char16_t u)
{
    const QChar c(u);
    return c.isLowSurrogate() || c.isMark() || u == 0x200D || (u >= 0xFE00 && u <= 0xFE0F);
}

bool hasNoVisibleForm(char32_t c) { return TextEngine::hasNoVisibleForm(c); }

// UTF-8 of a stretch of UTF-16 text, with the byte offset of every UTF-16 position. Characters
// with no visible form are left out (they take no bytes), and unpaired surrogates become U+FFFD,
// so pango always gets valid text and draws nothing where nothing is meant to show.
struct Utf8Text
{
    QByteArray bytes;
    std::vector<int> offsets;  // offsets[i]: byte where UTF-16 unit i starts; offsets[size] = end

    explicit Utf8Text(QStringView s)
    {
        bytes.reserve(s.size() * 3);
        offsets.resize(size_t(s.size()) + 1);
        auto put = [this](char32_t c) {
            if (c < 0x80) {
                bytes.append(char(c));
            } else if (c < 0x800) {
                bytes.append(char(0xC0 | (c >> 6)));
                bytes.append(char(0x80 | (c & 0x3F)));
            } else if (c < 0x10000) {
                bytes.append(char(0xE0 | (c >> 12)));
                bytes.append(char(0x80 | ((c >> 6) & 0x3F)));
                bytes.append(char(0x80 | (c & 0x3F)));
            } else {
                bytes.append(char(0xF0 | (c >> 18)));
                bytes.append(char(0x80 | ((c >> 12) & 0x3F)));
                bytes.append(char(0x80 | ((c >> 6) & 0x3F)));
                bytes.append(char(0x80 | (c & 0x3F)));
            }
        };
        const std::vector<bool> longWord = longWords(s);
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (longWord[size_t(i)] && i > 0 && !joinsToPrevious(c.unicode()) && s[i - 1].unicode() != 0x200D)
                put(0x200B);
            offsets[size_t(i)] = int(bytes.size());
            if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                offsets[size_t(i + 1)] = int(bytes.size());
                const char32_t u = QChar::surrogateToUcs4(c, s[i + 1]);
                if (!hasNoVisibleForm(u))
                    put(u);
                ++i;
            } else if (c.isSurrogate()) {
                put(0xFFFD);
            } else if (!hasNoVisibleForm(c.unicode())) {
                put(c.unicode());
            }
        }
        offsets[size_t(s.size())] = int(bytes.size());
    }

    // Marks the characters of words longer than kLongWord.
    static std::vector<bool> longWords(QStringView s)
    {
        std::vector<bool> marks(size_t(s.size()), false);
        qsizetype wordStart = 0;
        for (qsizetype i = 0; i <= s.size(); ++i) {
            if (i == s.size() || s[i].isSpace()) {
                if (i - wordStart > kLongWord)
                    std::fill(marks.begin() + wordStart, marks.begin() + i, true);
                wordStart = i + 1;
            }
        }
        return marks;
    }

    qsizetype charIndex(int byte) const
    {
        return qsizetype(std::lower_bound(offsets.begin(), offsets.end(), byte) - offsets.begin());
    }
};

PangoAlignment pangoAlignment(TextAlignment a)
{
    return a == TextAlignment::center ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT;
}

} // namespace

struct TextLayout::Paragraph
{
    PangoLayout *layout = nullptr;
    double x = 0;  // left edge of the pango layout within the column
    ~Paragraph()
    {
        if (layout)
            g_object_unref(layout);
    }
};

struct TextLayout::LineGlyphs
{
    PangoLayoutLine *line = nullptr;  // owned by its paragraph's layout
    double x = 0;                     // left edge of the line within the column
};

TextLayout::TextLayout(const TextEngine &engine, AttributedText text, std::optional<double> width)
    : m_text(std::move(text))
{
    const QString &s = m_text.text;
    if (s.isEmpty())
        return;
    double y = 0;
    qsizetype runIndex = 0;
    qsizetype paraStart = 0;
    while (paraStart <= s.size()) {
        qsizetype paraEnd = s.indexOf(QLatin1Char('\n'), paraStart);
        const bool lastParagraph = paraEnd < 0;
        if (lastParagraph)
            paraEnd = s.size();
        // A text that ends with a line feed has no line after it.
        if (lastParagraph && paraStart == s.size() && paraStart > 0)
            break;

        while (runIndex + 1 < m_text.runs.size() && m_text.runs[runIndex].start + m_text.runs[runIndex].length <= paraStart)
            ++runIndex;
        const TextRun &first = m_text.runs.isEmpty() ? TextRun{} : m_text.runs[runIndex];
        const ParagraphFormat &format = first.paragraph;

        const Utf8Text utf8(QStringView(s).mid(paraStart, paraEnd - paraStart));
        auto para = std::make_unique<Paragraph>();
        PangoLayout *layout = pango_layout_new(engine.context());
        para->layout = layout;
        pango_layout_set_font_description(layout, engine.fontDescription(first.font));
        pango_layout_set_text(layout, utf8.bytes.constData(), int(utf8.bytes.size()));

        PangoAttrList *attrs = pango_attr_list_new();
        for (qsizetype r = runIndex; r < m_text.runs.size(); ++r) {
            const TextRun &run = m_text.runs[r];
            if (run.start >= paraEnd)
                break;
            const qsizetype from = std::max(run.start, paraStart) - paraStart;
            const qsizetype to = std::min(run.start + run.length, paraEnd) - paraStart;
            if (to <= from)
                continue;
            const guint startByte = guint(utf8.offsets[size_t(from)]);
            const guint endByte = guint(utf8.offsets[size_t(to)]);
            PangoAttribute *font = pango_attr_font_desc_new(engine.fontDescription(run.font));
            font->start_index = startByte;
            font->end_index = endByte;
            pango_attr_list_insert(attrs, font);
            const guint16 grey = guint16(std::clamp(run.white, 0.0, 1.0) * 65535.0 + 0.5);
            PangoAttribute *colour = pango_attr_foreground_new(grey, grey, grey);
            colour->start_index = startByte;
            colour->end_index = endByte;
            pango_attr_list_insert(attrs, colour);
        }
        // A word broken by character is broken without a hyphen: the hyphen would be read as text.
        pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);

        // Pango indents the first line by a positive indent and every other line by a negative
        // one, so the layout starts at the smaller of the two indents.
        para->x = std::min(format.firstLineHeadIndent, format.headIndent);
        pango_layout_set_indent(layout, toPango(format.firstLineHeadIndent - format.headIndent));
        if (width)
            pango_layout_set_width(layout, std::max(1, toPango(*width - para->x)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, pangoAlignment(format.alignment));
        if (format.truncation != Truncation::none && width) {
            pango_layout_set_ellipsize(layout, format.truncation == Truncation::middle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                      : PANGO_ELLIPSIZE_END);
        }
        if (format.tabStop) {
            PangoTabArray *tabs = pango_tab_array_new(1, FALSE);
            pango_tab_array_set_tab(tabs, 0, PANGO_TAB_LEFT, toPango(std::max(0.0, *format.tabStop - para->x)));
            pango_layout_set_tabs(layout, tabs);
            pango_tab_array_free(tabs);
        }

        PangoLayoutIter *iter = pango_layout_get_iter(layout);
        do {
            PangoLayoutLine *line = pango_layout_iter_get_line_readonly(iter);
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            const int baseline = pango_layout_iter_get_baseline(iter);
            const qsizetype startChar = paraStart + utf8.charIndex(line->start_index);
            const qsizetype endChar = paraStart + utf8.charIndex(line->start_index + line->length);
            LayoutLine out;
            out.start = startChar;
            out.length = endChar - startChar;
            out.minY = y;
            out.baseline = y + toPoints(baseline - logical.y);
            out.maxY = y + toPoints(logical.height) + format.lineSpacing;
            out.paragraph = qsizetype(m_paragraphs.size());
            const double lineX = para->x + toPoints(logical.x);
            out.x = lineX;
            y = out.maxY;
            m_lines.append(out);
            m_glyphs.push_back(LineGlyphs{line, lineX});
            m_usedWidth = std::max(m_usedWidth, lineX + toPoints(logical.width));
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);

        // The last line of a paragraph also owns the line feed that ends it, so the lines'
        // ranges tile the text.
        if (!lastParagraph)
            m_lines.last().length = paraEnd + 1 - m_lines.last().start;
        else
            m_lines.last().length = paraEnd - m_lines.last().start;
        // Empty paragraphs still give one line; lines after the first of a paragraph start where
        // the previous one ended.
        m_paragraphs.push_back(std::move(para));
        if (lastParagraph)
            break;
        paraStart = paraEnd + 1;
    }
}

TextLayout::~TextLayout() = default;

QString TextLayout::lineText(qsizetype line) const
{
    const LayoutLine &l = m_lines.at(line);
    QString t = m_text.text.mid(l.start, l.length);
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t;
}

void TextLayout::draw(cairo_t *cr, qsizetype first, qsizetype end, double x, double y) const
{
    first = std::max<qsizetype>(0, first);
    end = std::min<qsizetype>(end, m_lines.size());
    if (first >= end)
        return;
    const double top = m_lines[first].minY;
    for (qsizetype i = first; i < end; ++i) {
        const LineGlyphs &g = m_glyphs[size_t(i)];
        cairo_move_to(cr, x + g.x, y + m_lines[i].baseline - top);
        pango_cairo_show_layout_line(cr, g.line);
    }
}

} // namespace quillane::pdf
