#include "platform/pdf/TextLayout.h"

#include "platform/pdf/ShapedRunCache.h"
#include "platform/pdf/TextEngine.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quillane::pdf {

namespace {

constexpr double toPoints(int pangoUnits)
{
    return double(pangoUnits) / PANGO_SCALE;
}
int toPango(double points)
{
    return int(std::lround(points * PANGO_SCALE));
}

// Pango's line breaking slows down with the square of a word's length once a word must be broken
// by character; in a paragraph pango lays out itself, a word this long gets a zero-width break
// opportunity between its characters, which lays it out much the same way in linear time.
constexpr qsizetype kLongWord = 500;

bool joinsToPrevious(char16_t u)
{
    const QChar c(u);
    return c.isLowSurrogate() || c.isMark() || u == 0x200D || (u >= 0xFE00 && u <= 0xFE0F);
}

bool hasNoVisibleForm(char32_t c)
{
    return TextEngine::hasNoVisibleForm(c);
}

// UTF-8 of a stretch of UTF-16 text, with the byte offset of every UTF-16 position. Characters
// with no visible form are left out (they take no bytes), and unpaired surrogates become U+FFFD,
// so pango always gets valid text and draws nothing where nothing is meant to show.
struct Utf8Text
{
    QByteArray bytes;
    std::vector<int> offsets; // offsets[i]: byte where UTF-16 unit i starts; offsets[size] = end

    // Pango's own layout is quadratic in the length of a word it must break by character.
    enum class LongWords { keep, breakAnywhere };

    Utf8Text(QStringView s, LongWords longWords)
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
        const std::vector<bool> longWord = longWords == LongWords::breakAnywhere
                                               ? Utf8Text::longWords(s)
                                               : std::vector<bool>(size_t(s.size()), false);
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
                put(TextEngine::asPango(c.unicode()));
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
    PangoLayout *layout = nullptr; // for paragraphs pango lays out itself
    QByteArray bytes;              // the paragraph's text, for paragraphs broken into lines here
    std::vector<PangoGlyphItem *> runs;
    double x = 0; // left edge of the pango layout within the column
    ~Paragraph()
    {
        if (layout)
            g_object_unref(layout);
        for (PangoGlyphItem *run : runs)
            pango_glyph_item_free(run);
    }
};

struct TextLayout::LineGlyphs
{
    PangoLayoutLine *line = nullptr; // owned by its paragraph's layout, or none
    const Paragraph *paragraph = nullptr;
    size_t firstRun = 0; // the line's runs in its paragraph, when it has no pango line
    size_t endRun = 0;
    double x = 0; // left edge of the line within the column
};

TextLayout::TextLayout(const TextEngine &engine, AttributedText text, std::optional<double> width, double top)
    : m_text(std::move(text))
{
    const QString &s = m_text.text;
    if (s.isEmpty())
        return;
    double y = top;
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

        while (runIndex + 1 < m_text.runs.size()
               && m_text.runs[runIndex].start + m_text.runs[runIndex].length <= paraStart)
            ++runIndex;
        const TextRun &first = m_text.runs.isEmpty() ? TextRun{} : m_text.runs[runIndex];
        const ParagraphFormat &format = first.paragraph;

        const QStringView paraText = QStringView(s).mid(paraStart, paraEnd - paraStart);
        auto para = std::make_unique<Paragraph>();

        const auto attributes = [&](const Utf8Text &utf8) {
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
            return attrs;
        };

        // Pango indents the first line by a positive indent and every other line by a negative
        // one, so the layout starts at the smaller of the two indents.
        para->x = std::min(format.firstLineHeadIndent, format.headIndent);
        // The tab stop is measured from the layout's left edge, as pango measures it.
        const auto tabStop = [&]() -> std::optional<int> {
            if (!format.tabStop)
                return std::nullopt;
            return toPango(std::max(0.0, *format.tabStop - para->x));
        }();
        if (width && format.alignment == TextAlignment::natural && format.truncation == Truncation::none) {
            // Breaking here is linear in a word's length, so long words keep only their own breaks.
            const Utf8Text utf8(paraText, Utf8Text::LongWords::keep);
            const auto charAt = [&utf8, paraStart](int byte) { return paraStart + utf8.charIndex(byte); };
            PangoAttrList *attrs = attributes(utf8);
            const bool broken = breakParagraph(engine, *para, utf8.bytes, charAt, attrs, first.font,
                                               toPango(format.firstLineHeadIndent - format.headIndent),
                                               std::max(1, toPango(*width - para->x)), tabStop, y, format.lineSpacing);
            pango_attr_list_unref(attrs);
            if (broken) {
                y = m_lines.last().maxY;
                finishParagraph(std::move(para), paraEnd, lastParagraph);
                if (lastParagraph)
                    break;
                paraStart = paraEnd + 1;
                continue;
            }
        }
        const Utf8Text utf8(paraText, Utf8Text::LongWords::breakAnywhere);
        PangoAttrList *attrs = attributes(utf8);
        PangoLayout *layout = pango_layout_new(engine.context());
        para->layout = layout;
        pango_layout_set_font_description(layout, engine.fontDescription(first.font));
        pango_layout_set_text(layout, utf8.bytes.constData(), int(utf8.bytes.size()));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
        pango_layout_set_indent(layout, toPango(format.firstLineHeadIndent - format.headIndent));
        if (width)
            pango_layout_set_width(layout, std::max(1, toPango(*width - para->x)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, pangoAlignment(format.alignment));
        if (format.truncation != Truncation::none && width) {
            pango_layout_set_ellipsize(layout, format.truncation == Truncation::middle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                       : PANGO_ELLIPSIZE_END);
        }
        if (tabStop) {
            PangoTabArray *tabs = pango_tab_array_new(1, FALSE);
            pango_tab_array_set_tab(tabs, 0, PANGO_TAB_LEFT, *tabStop);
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
            LineGlyphs glyphs;
            glyphs.line = line;
            glyphs.x = lineX;
            m_glyphs.push_back(glyphs);
            m_usedWidth = std::max(m_usedWidth, lineX + toPoints(logical.width));
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);

        finishParagraph(std::move(para), paraEnd, lastParagraph);
        if (lastParagraph)
            break;
        paraStart = paraEnd + 1;
    }
}

void TextLayout::finishParagraph(std::unique_ptr<Paragraph> para, qsizetype paraEnd, bool lastParagraph)
{
    // The last line of a paragraph also owns the line feed that ends it, so the lines' ranges
    // tile the text.
    if (!lastParagraph)
        m_lines.last().length = paraEnd + 1 - m_lines.last().start;
    else
        m_lines.last().length = paraEnd - m_lines.last().start;
    m_paragraphs.push_back(std::move(para));
}

namespace {

// The grey pango's renderer would set for a run from its foreground colour (runs are grey).
std::optional<double> runGrey(const PangoItem *item)
{
    for (GSList *l = item->analysis.extra_attrs; l; l = l->next) {
        const auto *attr = static_cast<const PangoAttribute *>(l->data);
        if (attr->klass->type == PANGO_ATTR_FOREGROUND)
            return reinterpret_cast<const PangoAttrColor *>(attr)->color.red / 65535.0;
    }
    return std::nullopt;
}

bool startsCluster(const PangoGlyphString *glyphs, int byte)
{
    // Left-to-right glyphs come in the order of their clusters.
    for (int g = 0; g < glyphs->num_glyphs && glyphs->log_clusters[g] <= byte; ++g) {
        if (glyphs->log_clusters[g] == byte)
            return true;
    }
    return false;
}

// Cuts a shaped left-to-right item into pieces of about kPiece characters at cluster starts,
// keeping its glyphs and their positions; takes ownership of `run`.
std::vector<PangoGlyphItem *> cutIntoPieces(PangoGlyphItem *run, const std::vector<int> &charByte)
{
    constexpr int kPiece = 256;
    PangoGlyphString *glyphs = run->glyphs;
    if (run->item->num_chars <= 2 * kPiece)
        return {run};
    const int itemStart = run->item->offset;
    // The clusters of a left-to-right item only move forward, and so does the search for the
    // character a cluster starts at: searching the whole paragraph for every cluster would make a
    // long paragraph's pieces cost more than its shaping.
    auto nextChar = size_t(std::lower_bound(charByte.begin(), charByte.end(), itemStart) - charByte.begin());
    const auto charOf = [&charByte, &nextChar](int byte) {
        while (nextChar < charByte.size() && charByte[nextChar] < byte)
            ++nextChar;
        return int(nextChar);
    };
    std::vector<PangoGlyphItem *> pieces;
    int first = 0; // first glyph of the piece being made
    int pieceChar = charOf(itemStart);
    const auto cut = [&](int endGlyph, int endByte, int endChar) {
        const int startByte = glyphs->log_clusters[first];
        PangoGlyphItem *piece = g_slice_new0(PangoGlyphItem);
        piece->item = pango_item_split(run->item, endByte - startByte, endChar - pieceChar);
        piece->glyphs = pango_glyph_string_new();
        pango_glyph_string_set_size(piece->glyphs, endGlyph - first);
        std::copy(glyphs->glyphs + first, glyphs->glyphs + endGlyph, piece->glyphs->glyphs);
        for (int g = first; g < endGlyph; ++g)
            piece->glyphs->log_clusters[g - first] = glyphs->log_clusters[g] - startByte;
        pieces.push_back(piece);
        first = endGlyph;
        pieceChar = endChar;
    };
    for (int g = 1; g < glyphs->num_glyphs; ++g) {
        const int byte = glyphs->log_clusters[g];
        if (byte == glyphs->log_clusters[g - 1])
            continue;
        const int c = charOf(itemStart + byte);
        if (c - pieceChar >= kPiece && glyphs->num_glyphs - g > kPiece)
            cut(g, byte, c);
    }
    // The rest stays in `run`, its glyphs moved to the front once.
    const int startByte = glyphs->log_clusters[first];
    const int rest = glyphs->num_glyphs - first;
    std::copy(glyphs->glyphs + first, glyphs->glyphs + glyphs->num_glyphs, glyphs->glyphs);
    for (int g = 0; g < rest; ++g)
        glyphs->log_clusters[g] = glyphs->log_clusters[g + first] - startByte;
    pango_glyph_string_set_size(glyphs, rest);
    pieces.push_back(run);
    return pieces;
}

// Cuts items longer than kShapedChars characters before shaping, so that harfbuzz never shapes
// one huge run: after a space where one is near enough, where nothing joins across the cut,
// else at a character break. Takes ownership of `items` and returns the new list.
GList *splitLongItems(GList *items, const std::vector<PangoLogAttr> &logAttrs, const std::vector<int> &charByte)
{
    constexpr int kShapedChars = 4096;
    int itemChar = 0;
    for (GList *l = items; l; l = l->next) {
        auto *item = static_cast<PangoItem *>(l->data);
        while (item->num_chars > kShapedChars) {
            const int limit = itemChar + kShapedChars;
            int cut = -1;
            for (int i = limit; i > itemChar + kShapedChars / 2 && cut < 0; --i) {
                if (logAttrs[size_t(i)].is_line_break && logAttrs[size_t(i - 1)].is_white)
                    cut = i;
            }
            for (int i = limit; i > itemChar && cut < 0; --i) {
                if (logAttrs[size_t(i)].is_char_break)
                    cut = i;
            }
            if (cut < 0)
                break;
            PangoItem *head = pango_item_split(item, charByte[size_t(cut)] - item->offset, cut - itemChar);
            items = g_list_insert_before(items, l, head);
            itemChar = cut;
        }
        itemChar += item->num_chars;
    }
    return items;
}

} // namespace

// Shapes every item of the paragraph once and breaks the lines over the shaped glyphs, the way
// pango's own layout breaks them with word-then-character wrapping, which shapes an item again
// for every break it tries. A list item's one tab, reaching the tab stop on the first line, is
// sized here the way pango sizes a left tab. Returns false, having added nothing, for a paragraph
// this does not cover (right-to-left text, paragraph separators inside it, any other tab, an empty
// paragraph): pango lays those out itself.
bool TextLayout::breakParagraph(const TextEngine &engine, Paragraph &para, const QByteArray &bytes,
                                const std::function<qsizetype(int)> &charAt, PangoAttrList *attrs, const Font &baseFont,
                                int indent, int width, std::optional<int> tabStop, double top, double lineSpacing)
{
    const char *text = bytes.constData();
    const int length = int(bytes.size());
    if (length == 0)
        return false;
    int tabByte = -1;
    for (const char *p = text; p < text + length; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (c == '\t') {
            if (!tabStop || tabByte >= 0)
                return false;
            tabByte = int(p - text);
        }
        if (c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029)
            return false;
    }

    PangoAttribute *base = pango_attr_font_desc_new(engine.fontDescription(baseFont));
    base->start_index = 0;
    base->end_index = G_MAXUINT;
    pango_attr_list_insert_before(attrs, base);
    GList *items = pango_itemize_with_base_dir(engine.context(), PANGO_DIRECTION_LTR, text, 0, length, attrs, nullptr);
    // With no right-to-left character every item is at an even level, and the paragraph's
    // direction is left to right, as pango would find it.
    bool leftToRight = true;
    for (GList *l = items; l; l = l->next)
        leftToRight = leftToRight && static_cast<PangoItem *>(l->data)->analysis.level % 2 == 0;
    if (!leftToRight) {
        g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
        return false;
    }

    const int chars = int(g_utf8_strlen(text, length));
    std::vector<PangoLogAttr> logAttrs(size_t(chars) + 1);
    pango_default_break(text, length, nullptr, logAttrs.data(), chars + 1);
    int offset = 0;
    for (GList *l = items; l; l = l->next) {
        auto *item = static_cast<PangoItem *>(l->data);
        pango_tailor_break(text + item->offset, item->length, &item->analysis, item->offset, logAttrs.data() + offset,
                           item->num_chars + 1);
        offset += item->num_chars;
    }
    pango_attr_break(text, length, attrs, 0, logAttrs.data(), chars + 1);

    std::vector<int> charByte(size_t(chars) + 1);
    {
        int i = 0;
        for (const char *p = text; p < text + length; p = g_utf8_next_char(p))
            charByte[size_t(i++)] = int(p - text);
        charByte[size_t(chars)] = length;
    }

    items = splitLongItems(items, logAttrs, charByte);

    const int firstLineIndent = std::max(0, indent);
    if (tabByte >= 0) {
        // The tab must reach its stop on the first line: nothing before it may break, and the
        // stop must lie within the line. Anything else is pango's to lay out.
        const int tabChar = int(g_utf8_pointer_to_offset(text, text + tabByte));
        bool breaksBefore = false;
        for (int i = 1; i <= tabChar; ++i)
            breaksBefore = breaksBefore || logAttrs[size_t(i)].is_line_break;
        if (breaksBefore || *tabStop > width) {
            g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
            return false;
        }
    }

    // One glyph item per item, shaped once; the char widths come from those glyphs.
    std::vector<PangoGlyphItem *> pending;
    std::vector<int> itemChar; // first char of each pending item
    std::vector<int> widths(size_t(chars), 0);
    offset = 0;
    for (GList *l = items; l; l = l->next) {
        auto *item = static_cast<PangoItem *>(l->data);
        PangoGlyphString *glyphs = pango_glyph_string_new();
        if (item->offset == tabByte) {
            // Pango gives a tab an item of its own and one empty glyph reaching the stop, which it
            // measures from the line's indent; a stop the text before it has already passed moves
            // the tab to the next stop, which pango places by its own rules.
            int before = 0;
            for (int i = 0; i < offset; ++i)
                before += widths[size_t(i)];
            const int stop = *tabStop - firstLineIndent;
            if (stop < before + 1) {
                pango_glyph_string_free(glyphs);
                for (PangoGlyphItem *run : pending)
                    pango_glyph_item_free(run);
                // The items before this one now belong to the runs just freed.
                if (l->prev) {
                    l->prev->next = nullptr;
                    l->prev = nullptr;
                    g_list_free(items);
                }
                g_list_free_full(l, reinterpret_cast<GDestroyNotify>(pango_item_free));
                return false;
            }
            pango_glyph_string_set_size(glyphs, 1);
            glyphs->glyphs[0] = PangoGlyphInfo{};
            glyphs->glyphs[0].glyph = PANGO_GLYPH_EMPTY;
            glyphs->glyphs[0].geometry.width = stop - before;
            glyphs->glyphs[0].attr.is_cluster_start = 1;
            glyphs->log_clusters[0] = 0;
        } else {
            ShapedRunCache::shared().shape(item, text, length, logAttrs.data() + offset, glyphs);
        }
        PangoGlyphItem *run = g_slice_new0(PangoGlyphItem);
        run->item = item;
        run->glyphs = glyphs;
        pango_glyph_item_get_logical_widths(run, text, widths.data() + offset);
        // Cutting leaves `item` holding only the last piece, so its length is read before.
        const int itemChars = item->num_chars;
        // Every line takes its glyphs off the front of an item, which moves the rest of the
        // item's glyphs; a long item is cut into pieces first so that stays linear.
        int pieceChar = offset;
        for (PangoGlyphItem *piece : cutIntoPieces(run, charByte)) {
            pending.push_back(piece);
            itemChar.push_back(pieceChar);
            pieceChar += piece->item->num_chars;
        }
        offset += itemChars;
    }
    g_list_free(items);

    size_t next = 0; // first pending item not yet on a line
    int lineStart = 0;
    double y = top;
    bool firstLine = true;
    while (true) {
        const int lineIndent = firstLine ? std::max(0, indent) : std::max(0, -indent);
        const int available = width - lineIndent;
        // The furthest word break whose text fits, else the furthest character break, at least
        // one character. As pango measures it, the one space a break follows takes no room, the
        // spaces before it do.
        // At the paragraph's end nothing wraps, so a space there is drawn and takes its room.
        const auto fitWidth = [&](int i, int used) {
            return logAttrs[size_t(i)].is_white && i + 1 < chars ? used - widths[size_t(i)] : used;
        };
        int end = -1;
        int used = 0;
        for (int i = lineStart; i < chars; ++i) {
            used += widths[size_t(i)];
            if (fitWidth(i, used) > available)
                break;
            if (i + 1 == chars || logAttrs[size_t(i + 1)].is_line_break)
                end = i + 1;
        }
        if (end < 0) {
            used = 0;
            for (int i = lineStart; i < chars; ++i) {
                used += widths[size_t(i)];
                if (i + 1 == chars || logAttrs[size_t(i + 1)].is_char_break) {
                    const bool fits = fitWidth(i, used) <= available;
                    if (!fits && end >= 0)
                        break;
                    end = i + 1;
                    if (!fits)
                        break;
                }
            }
        }
        const bool wrapped = end < chars;

        LineGlyphs line;
        line.paragraph = &para;
        line.firstRun = para.runs.size();
        while (next < pending.size() && itemChar[next] < end) {
            PangoGlyphItem *run = pending[next];
            const int runEnd = itemChar[next] + run->item->num_chars;
            if (runEnd <= end) {
                para.runs.push_back(run);
                ++next;
            } else {
                const int splitByte = charByte[size_t(end)] - run->item->offset;
                if (startsCluster(run->glyphs, splitByte)) {
                    para.runs.push_back(pango_glyph_item_split(run, text, splitByte));
                } else {
                    // A break inside a glyph cluster (a ligature broken by character): both
                    // halves are shaped again, as pango would.
                    PangoGlyphItem *head = g_slice_new0(PangoGlyphItem);
                    head->item = pango_item_split(run->item, splitByte, end - itemChar[next]);
                    head->glyphs = pango_glyph_string_new();
                    ShapedRunCache::shared().shape(head->item, text, length, logAttrs.data() + itemChar[next],
                                                   head->glyphs);
                    ShapedRunCache::shared().shape(run->item, text, length, logAttrs.data() + end, run->glyphs);
                    para.runs.push_back(head);
                }
                itemChar[next] = end;
            }
        }
        line.endRun = para.runs.size();
        if (wrapped && line.endRun > line.firstRun && logAttrs[size_t(end - 1)].is_white) {
            // A space the line was wrapped after takes no room at its end.
            PangoGlyphString *glyphs = para.runs[line.endRun - 1]->glyphs;
            if (glyphs->num_glyphs > 0
                && glyphs->log_clusters[glyphs->num_glyphs - 1]
                       == charByte[size_t(end - 1)] - para.runs[line.endRun - 1]->item->offset) {
                glyphs->glyphs[glyphs->num_glyphs - 1].geometry.width = 0;
                glyphs->glyphs[glyphs->num_glyphs - 1].glyph = PANGO_GLYPH_EMPTY;
            }
        }

        int ascent = 0;
        int descent = 0;
        int lineWidth = 0;
        for (size_t r = line.firstRun; r < line.endRun; ++r) {
            PangoGlyphString *glyphs = para.runs[r]->glyphs;
            PangoRectangle logical;
            pango_glyph_string_extents(glyphs, para.runs[r]->item->analysis.font, nullptr, &logical);
            ascent = std::max(ascent, -logical.y);
            descent = std::max(descent, logical.y + logical.height);
            // Every run is drawn from the line's start, its glyphs offset by the runs before it:
            // cairo keeps the current point in fixed point, so moving to each run's start would
            // round each run to a different place than the line's start.
            for (int g = 0; g < glyphs->num_glyphs; ++g)
                glyphs->glyphs[g].geometry.x_offset += lineWidth;
            lineWidth += logical.width;
        }
        LayoutLine out;
        out.start = charAt(charByte[size_t(lineStart)]);
        out.length = charAt(charByte[size_t(end)]) - out.start;
        out.minY = y;
        out.baseline = y + toPoints(ascent);
        out.maxY = y + toPoints(ascent + descent) + lineSpacing;
        out.x = para.x + toPoints(lineIndent);
        out.paragraph = qsizetype(m_paragraphs.size());
        y = out.maxY;
        line.x = out.x;
        m_usedWidth = std::max(m_usedWidth, out.x + toPoints(lineWidth));
        m_lines.append(out);
        m_glyphs.push_back(line);
        firstLine = false;
        lineStart = end;
        if (!wrapped)
            break;
    }
    para.bytes = bytes;
    return true;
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
        const double left = x + g.x;
        const double baseline = y + m_lines[i].baseline - top;
        if (g.line) {
            cairo_move_to(cr, left, baseline);
            pango_cairo_show_layout_line(cr, g.line);
            continue;
        }
        for (size_t r = g.firstRun; r < g.endRun; ++r) {
            PangoGlyphItem *run = g.paragraph->runs[r];
            cairo_save(cr);
            if (const auto grey = runGrey(run->item))
                cairo_set_source_rgb(cr, *grey, *grey, *grey);
            cairo_move_to(cr, left, baseline);
            pango_cairo_show_glyph_item(cr, g.paragraph->bytes.constData(), run);
            cairo_restore(cr);
        }
    }
}

} // namespace quillane::pdf
