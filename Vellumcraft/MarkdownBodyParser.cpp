/*
 * Turns a Markdown note body into styled text in two stages. parse splits the text into lines and
 * gives each a kind and styled spans; attributedString then sets those lines with fonts, indents,
 * roles and block numbers. Within a line, Characters finds the character boundaries, the heading,
 * bullet and number rules read the marks at its start, and parseInlineCharacters reads the rest
 * through an InlineReader, calling itself for the content of bold spans. Characters and
 * InlineReader keep references to what they read, so the line and its Characters must outlive the
 * parse. An opening marker without a closer stays in the text as plain characters.
 */
#include "Vellumcraft/MarkdownBodyParser.h"

#include "Vellumcraft/TextUtils.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillane {

namespace {

using Style = MarkdownParser::InlineStyle;
using Span = MarkdownParser::StyledSpan;

const QString kSpace = QStringLiteral(" ");

// The user-perceived characters (grapheme clusters) of a text, kept as ranges of the text rather
// than one string each: what the inline rules see in a character is its kind.
class Characters
{
public:
    // Each named kind has the value of its own character, so the constructor can cast the code
    // unit straight to a kind. A new kind has to be added both here and in the constructor's test.
    enum Kind : char { other = 0, star = '*', space = ' ', backtick = '`', hash = '#', dash = '-', dot = '.' };

    // Only a character made of exactly one UTF-16 unit can be a mark. A star followed by a
    // combining accent forms one character of two units, gets the kind other and so never opens or
    // closes a span.
    explicit Characters(const QString &text) : m_text(text)
    {
        if (text.isEmpty())
            return;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        m_chars.reserve(size_t(text.size()));
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = finder.toNextBoundary();
            // If the finder reports no further boundary or makes no progress, the rest of the text
            // becomes one character. This keeps every length at least 1 and guarantees that the
            // loop ends.
            if (end <= start || end > text.size())
                end = text.size();
            char kind = other;
            if (end - start == 1) {
                const char16_t u = text[start].unicode();
                if (u == '*' || u == ' ' || u == '`' || u == '#' || u == '-' || u == '.')
                    kind = char(u);
            }
            m_chars.push_back({start, end - start, kind});
            start = end;
        }
    }

    qsizetype size() const { return qsizetype(m_chars.size()); }
    char kind(qsizetype i) const { return m_chars[size_t(i)].kind; }
    QStringView at(qsizetype i) const
    {
        return QStringView(m_text).mid(m_chars[size_t(i)].start, m_chars[size_t(i)].length);
    }
    // The text of characters [from, to).
    QString mid(qsizetype from, qsizetype to) const { return view(from, to).toString(); }
    QStringView view(qsizetype from, qsizetype to) const
    {
        // An empty range has to be caught here, because the code below reads character to - 1. It
        // occurs for the line "- ", whose item text starts at 2, the size of the line.
        if (from >= to)
            return {};
        const qsizetype start = m_chars[size_t(from)].start;
        const qsizetype end = m_chars[size_t(to - 1)].start + m_chars[size_t(to - 1)].length;
        return QStringView(m_text).mid(start, end - start);
    }

private:
    // Start and length count UTF-16 units of m_text, while the positions used elsewhere count
    // characters.
    struct Character
    {
        qsizetype start;
        qsizetype length;
        char kind;
    };
    const QString &m_text;
    std::vector<Character> m_chars;
};

// The characters an inline parse works on: indices into a line's characters, in order. A bold
// span can take the star after its closer into its content, so they are not always contiguous.
// Held in 32 bits, as are the reader's tables over them: a megabyte-long line needs several of
// these, and a note's line is far below 2^31 characters.
using Index = qint32;
using Sequence = std::vector<Index>;

// A sequence with what its rules ask of it precomputed, so that every question about what follows
// a position is answered in constant time and a whole line is read in linear time, however many
// markers never close.
class InlineReader
{
public:
    // The tables are filled from right to left because each entry builds on the one after it; the
    // extra entries at the end stand for "nothing follows". For "**a**" the star runs are 2, 1, 0,
    // 2, 1, and the next closer of two stars is position 3 from every position up to 3. Position 0
    // is never a closer, as nothing precedes it.
    InlineReader(const Characters &chars, Sequence seq) : m_chars(chars), m_seq(std::move(seq))
    {
        const qsizetype n = size();
        m_starRun.assign(size_t(n) + 1, 0);
        m_nextBacktick.assign(size_t(n) + 1, -1);
        for (auto &next : m_nextCloser)
            next.assign(size_t(n) + 2, -1);
        for (qsizetype p = n - 1; p >= 0; --p) {
            m_starRun[size_t(p)] = is(p, Characters::star) ? m_starRun[size_t(p) + 1] + 1 : 0;
            m_nextBacktick[size_t(p)] = is(p, Characters::backtick) ? Index(p) : m_nextBacktick[size_t(p) + 1];
            for (int k = 1; k <= 3; ++k) {
                const bool closes = m_starRun[size_t(p)] >= k && p > 0 && !is(p - 1, Characters::space);
                m_nextCloser[k - 1][size_t(p)] = closes ? Index(p) : m_nextCloser[k - 1][size_t(p) + 1];
            }
        }
    }

    qsizetype size() const { return qsizetype(m_seq.size()); }
    bool is(qsizetype i, char kind) const { return m_chars.kind(m_seq[size_t(i)]) == kind; }
    qsizetype starRun(qsizetype from) const { return m_starRun[size_t(from)]; }
    // The first backtick at or after `from`; -1 when there is none.
    qsizetype nextBacktick(qsizetype from) const { return from < size() ? m_nextBacktick[size_t(from)] : -1; }

    // The first position at or after `from` where `stars` (1 to 3) stars follow, directly preceded
    // by something other than a space (or at `from` itself); -1 when there is none.
    qsizetype findClosing(qsizetype from, qsizetype stars) const
    {
        if (from >= size())
            return -1;
        // Stars at `from` itself close an empty content, whatever precedes them. Otherwise the
        // search can start one position later, since a run that is too short here cannot close.
        if (m_starRun[size_t(from)] >= stars)
            return from;
        return m_nextCloser[size_t(stars) - 1][size_t(from) + 1];
    }

    // The text of positions [from, to).
    QString text(qsizetype from, qsizetype to) const
    {
        QString out;
        appendText(out, from, to);
        return out;
    }
    // Appends the text of positions [from, to) to `out`, copying it once.
    void appendText(QString &out, qsizetype from, qsizetype to) const
    {
        // Neighbouring indices are copied as one piece. For the sequence 2, 3, 4, 5, 8 the text is
        // built from characters 2 to 5 and then character 8, leaving out the markers between them.
        qsizetype p = from;
        while (p < to) {
            qsizetype q = p + 1;
            while (q < to && m_seq[size_t(q)] == m_seq[size_t(q) - 1] + 1)
                ++q;
            out += m_chars.view(m_seq[size_t(p)], m_seq[size_t(q) - 1] + 1);
            p = q;
        }
    }
    QStringView at(qsizetype i) const { return m_chars.at(m_seq[size_t(i)]); }
    Sequence slice(qsizetype from, qsizetype to) const { return Sequence(m_seq.begin() + from, m_seq.begin() + to); }
    qsizetype index(qsizetype i) const { return m_seq[size_t(i)]; }
    const Characters &characters() const { return m_chars; }

private:
    const Characters &m_chars;
    Sequence m_seq;
    std::vector<Index> m_starRun;
    std::vector<Index> m_nextBacktick;
    std::vector<Index> m_nextCloser[3];
};

// Whether a single star opens an italic that is not closed before the end of the sequence.
bool hasUnclosedItalicOpener(const InlineReader &g)
{
    // Only runs of exactly one star count, and longer runs are stepped over whole. A lone star
    // closes an open italic even after a space, but it opens one only when something other than a
    // space follows it.
    bool open = false;
    qsizetype p = 0;
    while (p < g.size()) {
        if (!g.is(p, Characters::star)) {
            ++p;
            continue;
        }
        const qsizetype run = g.starRun(p);
        if (run == 1) {
            if (open)
                open = false;
            else if (p + 1 < g.size() && !g.is(p + 1, Characters::space))
                open = true;
        }
        p += run;
    }
    return open;
}

// Reads from left to right, collecting plain text in `pending` and flushing it before a span is
// added so that the spans stay in text order. Recursion ends because the content handed down is
// always shorter than `seq`: a bold span gives up at least four stars and takes back at most one.
QList<Span> parseInlineCharacters(const Characters &chars, Sequence seq)
{
    const InlineReader g(chars, std::move(seq));
    QList<Span> spans;
    QString pending;
    auto flush = [&] {
        if (!pending.isEmpty()) {
            spans.append(Span{pending, Style::plain});
            pending.clear();
        }
    };
    const qsizetype n = g.size();
    qsizetype i = 0;
    while (i < n) {
        // Text between two backticks is taken as it stands, so stars inside it are not markers:
        // "`a*b`" gives one code span "a*b". An empty pair adds no span.
        if (g.is(i, Characters::backtick)) {
            flush();
            const qsizetype close = g.nextBacktick(i + 1);
            if (close < 0) {
                pending += QLatin1Char('`');
                ++i;
                continue;
            }
            const QString inner = g.text(i + 1, close);
            if (!inner.isEmpty())
                spans.append(Span{inner, Style::code});
            i = close + 1;
            continue;
        }
        if (!g.is(i, Characters::star)) {
            // Everything up to the next star or backtick is plain.
            qsizetype end = i + 1;
            // Stopping only at stars and backticks lets a whole stretch be appended at once, and
            // the main loop then decides what the marker means.
            while (end < n && !g.is(end, Characters::star) && !g.is(end, Characters::backtick))
                ++end;
            g.appendText(pending, i, end);
            i = end;
            continue;
        }
        const qsizetype run = g.starRun(i);
        if (run >= 3) {
            flush();
            // The opener is always three stars, even in a longer run; further stars belong to the
            // content. In "****a***" the closer is at 5 and the content is "*a".
            const qsizetype close = g.findClosing(i + 3, 3);
            if (close < 0) {
                pending += QStringLiteral("***");
                i += 3;
                continue;
            }
            const Sequence inner = g.slice(i + 3, close);
            const bool innerEndsWithStar = !inner.empty() && chars.kind(inner.back()) == Characters::star;
            for (const Span &s : parseInlineCharacters(chars, inner))
                spans.append(Span{s.text, s.style == Style::code ? Style::code : Style::boldItalic});
            i = close + 3;
            if (innerEndsWithStar && i < n && g.is(i, Characters::star))
                ++i;
            continue;
        }
        if (run == 2) {
            flush();
            const qsizetype close = g.findClosing(i + 2, 2);
            if (close < 0) {
                pending += QStringLiteral("**");
                i += 2;
                continue;
            }
            Sequence inner = g.slice(i + 2, close);
            i = close + 2;
            if (!inner.empty() && chars.kind(inner.back()) == Characters::star && i < n && g.is(i, Characters::star))
                ++i;
            // Handles an italic that ends together with the bold around it. In "**a *b***" the
            // two-star closer is found at 6, which leaves "a *b" as the content and one star at 8.
            // The content has an open italic, so that star is moved into it, and the inner parse
            // of "a *b*" gives "a " in bold and "b" in bold italic.
            if (i < n && g.is(i, Characters::star) && hasUnclosedItalicOpener(InlineReader(chars, inner))) {
                inner.push_back(Index(g.index(i)));
                ++i;
            }
            for (const Span &s : parseInlineCharacters(chars, std::move(inner))) {
                // The inner parse knows nothing of the surrounding bold, so its styles are
                // combined here: plain becomes bold, and italic becomes bold italic. Code stays
                // code, as there is no bold code style.
                Style style = Style::bold;
                if (s.style == Style::code)
                    style = Style::code;
                else if (s.style == Style::italic || s.style == Style::boldItalic)
                    style = Style::boldItalic;
                spans.append(Span{s.text, style});
            }
            continue;
        }
        // A single star.
        if (i == n - 1 || g.is(i + 1, Characters::space)) {
            pending += QLatin1Char('*');
            ++i;
            continue;
        }
        flush();
        const qsizetype close = g.findClosing(i + 1, 1);
        // A closer that is followed by another star is not accepted, so in "*a**" the first star
        // is literal. Only the star itself is consumed; the text after it is read again by the
        // loop.
        if (close < 0 || (close + 1 < n && g.is(close + 1, Characters::star))) {
            pending += QLatin1Char('*');
            ++i;
            continue;
        }
        // Unlike bold content, italic content is not parsed again: "*`x`*" gives the italic text
        // "`x`" with its backticks.
        spans.append(Span{g.text(i + 1, close), Style::italic});
        i = close + 1;
    }
    flush();
    // Markers around nothing, such as "``" or "******", produce no span. The whole text is then
    // returned as plain, so non-empty input never disappears.
    if (spans.isEmpty() && n > 0)
        spans.append(Span{g.text(0, n), Style::plain});
    return spans;
}

// Characters [from, size) of a line, the inline text after its list or heading marks.
Sequence sequenceFrom(const Characters &chars, qsizetype from)
{
    Sequence seq(size_t(std::max<qsizetype>(0, chars.size() - from)));
    for (qsizetype i = from; i < chars.size(); ++i)
        seq[size_t(i - from)] = Index(i);
    return seq;
}

// The hashes of "# Title" ... "### Title"; the title follows them and needs trimming.
std::optional<qsizetype> headingHashes(const Characters &g)
{
    qsizetype hashes = 0;
    while (hashes < g.size() && g.kind(hashes) == Characters::hash)
        ++hashes;
    // One to three hashes must be followed by a space. "#### x" and "#x" are refused here and end
    // up as paragraphs in parse.
    if (hashes < 1 || hashes > 3 || hashes >= g.size() || g.kind(hashes) != Characters::space)
        return std::nullopt;
    return hashes;
}

// Level of "- item" or "* item" and the character its text starts at.
std::optional<std::pair<int, qsizetype>> bulletStart(const Characters &g)
{
    qsizetype spaces = 0;
    while (spaces < g.size() && g.kind(spaces) == Characters::space)
        ++spaces;
    // Both the mark and the space after it must exist before they are read below. "- " passes and
    // gives an item with empty text, while "-" alone does not.
    if (spaces + 1 >= g.size())
        return std::nullopt;
    if ((g.kind(spaces) != Characters::dash && g.kind(spaces) != Characters::star)
        || g.kind(spaces + 1) != Characters::space)
        return std::nullopt;
    // Two leading spaces make one level, rounded down: "  - a" gives level 1 with its text at 4,
    // and three spaces also give level 1. Tabs are not counted as spaces.
    return std::make_pair(int(spaces / 2), spaces + 2);
}

// Number of "12. item" and the character its text starts at.
std::optional<std::pair<qint64, qsizetype>> orderedStart(const Characters &g)
{
    qsizetype i = 0;
    while (i < g.size() && g.kind(i) == Characters::space)
        ++i;
    const qsizetype digitsStart = i;
    // Looks at the first code point of a character, joining a surrogate pair first. This test
    // accepts any numeric character; the loop below then refuses the line unless each one is a
    // single ASCII digit.
    auto isNumber = [&g](qsizetype at) {
        const QStringView c = g.at(at);
        const char32_t first = c.size() > 1 && c[0].isHighSurrogate() && c[1].isLowSurrogate()
                                   ? QChar::surrogateToUcs4(c[0], c[1])
                                   : c[0].unicode();
        return text::numericType(first) != text::NumericType::none;
    };
    while (i < g.size() && isNumber(i))
        ++i;
    if (i == digitsStart || i >= g.size())
        return std::nullopt;
    qint64 number = 0;
    for (qsizetype d = digitsStart; d < i; ++d) {
        const QStringView digit = g.at(d);
        if (digit.size() != 1 || digit[0] < u'0' || digit[0] > u'9')
            return std::nullopt;
        const int value = digit[0].unicode() - '0';
        // Tests for overflow before multiplying. With number at 922337203685477580, a next digit
        // of 7 reaches exactly the largest qint64 and passes, while 8 is refused and the line is
        // not a numbered item.
        if (number > (std::numeric_limits<qint64>::max() - value) / 10)
            return std::nullopt;
        number = number * 10 + value;
    }
    // For "  12. item" i is 4, the dot, and the text starts at 6. The leading spaces are accepted,
    // but they give a numbered item no level.
    if (i + 1 >= g.size() || g.kind(i) != Characters::dot || g.kind(i + 1) != Characters::space)
        return std::nullopt;
    return std::make_pair(number, i + 2);
}

bool isBlankLine(const QString &line)
{
    for (char32_t c : text::scalars(line)) {
        if (!text::isBlankOrTab(c))
            return false;
    }
    return true;
}

} // namespace

// The hash must be the first character of the line, so an indented "# Title" is not a heading.
// Hashes followed only by white space are refused as well, which leaves such a line to become a
// paragraph.
std::optional<std::pair<int, QString>> MarkdownParser::parseHeading(const QString &line)
{
    if (!line.startsWith(QLatin1Char('#')))
        return std::nullopt;
    const Characters g(line);
    const auto hashes = headingHashes(g);
    if (!hashes)
        return std::nullopt;
    // The range still begins with the space after the hashes, which the trimming removes. The
    // variable does not hide the namespace of the same name, because a name before :: is looked up
    // among namespaces and types only.
    const QString text = text::trimmedWhitespaceAndNewlines(g.mid(*hashes, g.size()));
    if (text.isEmpty())
        return std::nullopt;
    return std::make_pair(int(*hashes), text);
}

std::optional<std::pair<int, QString>> MarkdownParser::parseBullet(const QString &line)
{
    const Characters g(line);
    const auto bullet = bulletStart(g);
    if (!bullet)
        return std::nullopt;
    return std::make_pair(bullet->first, g.mid(bullet->second, g.size()));
}

std::optional<std::pair<qint64, QString>> MarkdownParser::parseOrdered(const QString &line)
{
    const Characters g(line);
    const auto ordered = orderedStart(g);
    if (!ordered)
        return std::nullopt;
    return std::make_pair(ordered->first, g.mid(ordered->second, g.size()));
}

QList<MarkdownParser::StyledSpan> MarkdownParser::parseInline(const QString &text)
{
    if (text.isEmpty())
        return {};
    const Characters chars(text);
    return parseInlineCharacters(chars, sequenceFrom(chars, 0));
}

QList<MarkdownParser::ParsedLine> MarkdownParser::parse(const QString &text)
{
    static const QList<ParsedLine> empty;
    if (text.isEmpty())
        return empty;
    QString normalised = text;
    // The pair has to be replaced before the single carriage return, or each Windows line end
    // would turn into two line breaks and add an empty line.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QList<ParsedLine> lines;
    for (const QString &line : normalised.split(QLatin1Char('\n'))) {
        if (isBlankLine(line)) {
            lines.append(ParsedLine{LineType::emptyLine(), {}});
            continue;
        }
        if (auto heading = parseHeading(line)) {
            lines.append(ParsedLine{LineType::heading(heading->first), parseInline(heading->second)});
            continue;
        }
        // The line's characters are found once; its marks and its inline text are read from them.
        const Characters g(line);
        // The bullet test comes before the inline parse, so the star of "* item" is a list mark
        // and not an italic opener. "*item*" has no space after the star and falls through to the
        // paragraph case.
        if (auto bullet = bulletStart(g)) {
            lines.append(ParsedLine{LineType::unorderedListItem(bullet->first),
                                    parseInlineCharacters(g, sequenceFrom(g, bullet->second))});
        } else if (auto ordered = orderedStart(g)) {
            lines.append(ParsedLine{LineType::orderedListItem(ordered->first),
                                    parseInlineCharacters(g, sequenceFrom(g, ordered->second))});
        } else {
            lines.append(ParsedLine{LineType::paragraph(), parseInlineCharacters(g, sequenceFrom(g, 0))});
        }
    }
    return lines;
}

// The italic font keeps the family and weight of the base font, whereas bold and code take only
// its size. Code is set half a point smaller: 10.5 for a base of 11.
MarkdownParser::Fonts MarkdownParser::font(const pdf::Font &base)
{
    Fonts fonts;
    fonts.plain = base;
    fonts.bold = pdf::Font{pdf::FontFamily::userInterface, base.size, pdf::FontWeight::bold, false};
    fonts.italic = base;
    fonts.italic.italic = true;
    fonts.boldItalic = fonts.bold;
    fonts.boldItalic.italic = true;
    fonts.code = pdf::Font{pdf::FontFamily::monospaced, base.size - 0.5, pdf::FontWeight::regular, false};
    return fonts;
}

// The tab stop equals the head indent, so the text after the mark and its tab starts at the same
// place as the wrapped lines below it.
pdf::ParagraphFormat MarkdownParser::listParagraphStyle(double firstLineHeadIndent, double headIndent,
                                                        double lineSpacing)
{
    pdf::ParagraphFormat style;
    style.lineSpacing = lineSpacing;
    style.firstLineHeadIndent = firstLineHeadIndent;
    style.headIndent = headIndent;
    style.tabStop = headIndent;
    return style;
}

// `measure` is called only for numbered items, and it must hold a function whenever `lines`
// contains one.
pdf::AttributedText MarkdownParser::attributedString(const QList<ParsedLine> &lines, const pdf::Font &font,
                                                     double white, double lineSpacing, const WidthMeasure &measure)
{
    using Kind = LineType::Kind;
    using pdf::TextRole;
    const pdf::ParagraphFormat base{lineSpacing, 0, 0, std::nullopt};
    const Fonts bodyFonts = MarkdownParser::font(font);
    auto bodyFont = [&bodyFonts](Style s) -> const pdf::Font & {
        switch (s) {
        case Style::plain:
            return bodyFonts.plain;
        case Style::bold:
            return bodyFonts.bold;
        case Style::italic:
            return bodyFonts.italic;
        case Style::boldItalic:
            return bodyFonts.boldItalic;
        case Style::code:
            return bodyFonts.code;
        }
        return bodyFonts.plain;
    };

    // Every item of a run of numbered items hangs at the widest number of the run.
    QList<std::optional<double>> orderedIndents(lines.size());
    // Any other kind of line ends the run, an empty line included, so two lists separated by a
    // blank line get indents of their own.
    for (qsizetype i = 0; i < lines.size();) {
        if (lines[i].lineType.kind != Kind::orderedListItem) {
            ++i;
            continue;
        }
        qsizetype end = i;
        double widest = 0;
        while (end < lines.size() && lines[end].lineType.kind == Kind::orderedListItem) {
            widest = std::max(widest, measure(QString::number(lines[end].lineType.value) + QLatin1Char('.'), font));
            ++end;
        }
        // Leaves 5 units between the widest number and the text and rounds up. If "9." measures 8
        // and "10." measures 14.2, both items hang at 20.
        const double indent = std::ceil(widest + 5);
        for (qsizetype k = i; k < end; ++k)
            orderedIndents[k] = indent;
        i = end;
    }

    pdf::AttributedText out;
    int block = -1;
    bool newBlock = true;
    bool afterHeading = false;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const ParsedLine &line = lines[index];
        // The line break is added before lineStart is taken, so it lies outside the range that
        // receives this line's role and block.
        if (index > 0)
            out.append(QStringLiteral("\n"), font, white, base);
        const qsizetype lineStart = out.text.size();
        TextRole role = TextRole::paragraph;
        switch (line.lineType.kind) {
        case Kind::emptyLine:
            // A space stands in for the empty line, giving it a character that can carry the role.
            // The `continue` below skips the block count, and newBlock makes the next line start a
            // new block.
            out.append(kSpace, font, white, base);
            out.setRoleAndBlock(lineStart, TextRole::emptyLine, std::nullopt);
            newBlock = true;
            afterHeading = false;
            continue;
        case Kind::paragraph:
            for (const Span &s : line.spans)
                out.append(s.text, bodyFont(s.style), white, base);
            role = TextRole::paragraph;
            break;
        case Kind::heading: {
            const qint64 level = line.lineType.value;
            // With a base size of 11, levels 1, 2 and 3 are set at 14, 12.5 and 11.
            const double size = font.size + (level == 1 ? 3 : level == 2 ? 1.5 : 0);
            const pdf::Font bold{pdf::FontFamily::userInterface, size, pdf::FontWeight::bold, false};
            pdf::Font boldItalic = bold;
            boldItalic.italic = true;
            const pdf::Font code{pdf::FontFamily::monospaced, size - 0.5, pdf::FontWeight::bold, false};
            for (const Span &s : line.spans) {
                const pdf::Font &f = s.style == Style::code                                       ? code
                                     : (s.style == Style::italic || s.style == Style::boldItalic) ? boldItalic
                                                                                                  : bold;
                out.append(s.text, f, white, base);
            }
            role = level == 1 ? TextRole::heading1 : level == 2 ? TextRole::heading2 : TextRole::heading3;
            break;
        }
        case Kind::unorderedListItem: {
            const double level = double(line.lineType.value);
            // Level 0 puts the bullet at 0 and the text at 11; level 1 puts them at 16 and 27.
            const pdf::ParagraphFormat style = listParagraphStyle(level * 16, level * 16 + 11, lineSpacing);
            out.append(QStringLiteral("\u2022\t"), font, white, style);
            for (const Span &s : line.spans)
                out.append(s.text, bodyFont(s.style), white, style);
            role = TextRole::listItem;
            break;
        }
        case Kind::orderedListItem: {
            const double indent = orderedIndents[index].value_or(18);
            const pdf::ParagraphFormat style = listParagraphStyle(0, indent, lineSpacing);
            // The number is written from its parsed value, so "007. x" is shown as "7." in the
            // same form that was measured for the indent.
            out.append(QString::number(line.lineType.value) + QStringLiteral(".\t"), font, white, style);
            for (const Span &s : line.spans)
                out.append(s.text, bodyFont(s.style), white, style);
            role = TextRole::listItem;
            break;
        }
        }
        const bool isHeading = line.lineType.kind == Kind::heading;
        // A heading has a block to itself, and other lines share one until an empty line or a
        // heading. For "# T", "a", "b", an empty line and "c" the blocks are 0, 1, 1, none and 2.
        // A list directly after a paragraph stays in the paragraph's block.
        if (isHeading || newBlock || afterHeading)
            ++block;
        if (out.text.size() > lineStart)
            out.setRoleAndBlock(lineStart, role, block);
        newBlock = false;
        afterHeading = isHeading;
    }
    return out;
}

} // namespace quillane
