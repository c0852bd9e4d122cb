#include "Vellumcraft/MarkdownBodyParser.h"

#include "Vellumcraft/TextUtils.h"

#include <cmath>
#include <limits>

namespace quillane {

namespace {

using Style = MarkdownParser::InlineStyle;
using Span = MarkdownParser::StyledSpan;

const QString kStar = QStringLiteral("*");
const QString kSpace = QStringLiteral(" ");
const QString kBacktick = QStringLiteral("`");

QString joined(const QStringList &g, qsizetype from, qsizetype to)
{
    QString out;
    for (qsizetype i = from; i < to; ++i)
        out += g[i];
    return out;
}

// The first position at or after `from` where `stars` stars follow, directly preceded by
// something other than a space (or at `from` itself); -1 when there is none.
qsizetype findClosing(const QStringList &g, qsizetype from, qsizetype stars)
{
    for (qsizetype p = from; p + stars <= g.size(); ++p) {
        bool match = true;
        for (qsizetype k = 0; k < stars && match; ++k)
            match = g[p + k] == kStar;
        if (match && (p == from || g[p - 1] != kSpace))
            return p;
    }
    return -1;
}

qsizetype starRun(const QStringList &g, qsizetype from)
{
    qsizetype n = 0;
    while (from + n < g.size() && g[from + n] == kStar)
        ++n;
    return n;
}

// Whether a single star opens an italic that is not closed before the end of the text.
bool hasUnclosedItalicOpener(const QStringList &g)
{
    bool open = false;
    qsizetype p = 0;
    while (p < g.size()) {
        if (g[p] != kStar) {
            ++p;
            continue;
        }
        const qsizetype run = starRun(g, p);
        if (run == 1) {
            if (open)
                open = false;
            else if (p + 1 < g.size() && g[p + 1] != kSpace)
                open = true;
        }
        p += run;
    }
    return open;
}

QList<Span> parseInlineCharacters(const QStringList &g)
{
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
        const QString &c = g[i];
        if (c == kBacktick) {
            flush();
            qsizetype close = -1;
            for (qsizetype j = i + 1; j < n; ++j) {
                if (g[j] == kBacktick) {
                    close = j;
                    break;
                }
            }
            if (close < 0) {
                pending += c;
                ++i;
                continue;
            }
            const QString inner = joined(g, i + 1, close);
            if (!inner.isEmpty())
                spans.append(Span{inner, Style::code});
            i = close + 1;
            continue;
        }
        if (c != kStar) {
            pending += c;
            ++i;
            continue;
        }
        const qsizetype run = starRun(g, i);
        if (run >= 3) {
            flush();
            const qsizetype close = findClosing(g, i + 3, 3);
            if (close < 0) {
                pending += QStringLiteral("***");
                i += 3;
                continue;
            }
            const QStringList inner = g.mid(i + 3, close - i - 3);
            for (const Span &s : parseInlineCharacters(inner))
                spans.append(Span{s.text, s.style == Style::code ? Style::code : Style::boldItalic});
            i = close + 3;
            if (!inner.isEmpty() && inner.last() == kStar && i < n && g[i] == kStar)
                ++i;
            continue;
        }
        if (run == 2) {
            flush();
            const qsizetype close = findClosing(g, i + 2, 2);
            if (close < 0) {
                pending += QStringLiteral("**");
                i += 2;
                continue;
            }
            QStringList inner = g.mid(i + 2, close - i - 2);
            i = close + 2;
            if (!inner.isEmpty() && inner.last() == kStar && i < n && g[i] == kStar)
                ++i;
            if (hasUnclosedItalicOpener(inner) && i < n && g[i] == kStar) {
                inner.append(kStar);
                ++i;
            }
            for (const Span &s : parseInlineCharacters(inner)) {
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
        if (i == n - 1 || g[i + 1] == kSpace) {
            pending += c;
            ++i;
            continue;
        }
        flush();
        const qsizetype close = findClosing(g, i + 1, 1);
        if (close < 0 || (close + 1 < n && g[close + 1] == kStar)) {
            pending += c;
            ++i;
            continue;
        }
        spans.append(Span{joined(g, i + 1, close), Style::italic});
        i = close + 1;
    }
    flush();
    if (spans.isEmpty() && n > 0)
        spans.append(Span{joined(g, 0, n), Style::plain});
    return spans;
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

std::optional<std::pair<int, QString>> MarkdownParser::parseHeading(const QString &line)
{
    if (!line.startsWith(QLatin1Char('#')))
        return std::nullopt;
    const QStringList g = text::graphemes(line);
    qsizetype hashes = 0;
    while (hashes < g.size() && g[hashes] == QLatin1String("#"))
        ++hashes;
    if (hashes < 1 || hashes > 3 || hashes >= g.size() || g[hashes] != kSpace)
        return std::nullopt;
    const QString text = text::trimmedWhitespaceAndNewlines(joined(g, hashes, g.size()));
    if (text.isEmpty())
        return std::nullopt;
    return std::make_pair(int(hashes), text);
}

std::optional<std::pair<int, QString>> MarkdownParser::parseBullet(const QString &line)
{
    const QStringList g = text::graphemes(line);
    qsizetype spaces = 0;
    while (spaces < g.size() && g[spaces] == kSpace)
        ++spaces;
    if (spaces + 1 >= g.size())
        return std::nullopt;
    if ((g[spaces] != QLatin1String("-") && g[spaces] != kStar) || g[spaces + 1] != kSpace)
        return std::nullopt;
    return std::make_pair(int(spaces / 2), joined(g, spaces + 2, g.size()));
}

std::optional<std::pair<qint64, QString>> MarkdownParser::parseOrdered(const QString &line)
{
    const QStringList g = text::graphemes(line);
    qsizetype i = 0;
    while (i < g.size() && g[i] == kSpace)
        ++i;
    const qsizetype digitsStart = i;
    while (i < g.size() && text::isNumberCharacter(g[i]))
        ++i;
    if (i == digitsStart || i >= g.size())
        return std::nullopt;
    qint64 number = 0;
    for (qsizetype d = digitsStart; d < i; ++d) {
        if (!text::isAsciiDigitCharacter(g[d]))
            return std::nullopt;
        const int digit = g[d].at(0).unicode() - '0';
        if (number > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        number = number * 10 + digit;
    }
    if (i + 1 >= g.size() || g[i] != QLatin1String(".") || g[i + 1] != kSpace)
        return std::nullopt;
    return std::make_pair(number, joined(g, i + 2, g.size()));
}

QList<MarkdownParser::StyledSpan> MarkdownParser::parseInline(const QString &text)
{
    if (text.isEmpty())
        return {};
    return parseInlineCharacters(text::graphemes(text));
}

QList<MarkdownParser::ParsedLine> MarkdownParser::parse(const QString &text)
{
    static const QList<ParsedLine> empty;
    if (text.isEmpty())
        return empty;
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QList<ParsedLine> lines;
    for (const QString &line : normalised.split(QLatin1Char('\n'))) {
        if (isBlankLine(line)) {
            lines.append(ParsedLine{LineType::emptyLine(), {}});
        } else if (auto heading = parseHeading(line)) {
            lines.append(ParsedLine{LineType::heading(heading->first), parseInline(heading->second)});
        } else if (auto bullet = parseBullet(line)) {
            lines.append(ParsedLine{LineType::unorderedListItem(bullet->first), parseInline(bullet->second)});
        } else if (auto ordered = parseOrdered(line)) {
            lines.append(ParsedLine{LineType::orderedListItem(ordered->first), parseInline(ordered->second)});
        } else {
            lines.append(ParsedLine{LineType::paragraph(), parseInline(line)});
        }
    }
    return lines;
}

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

pdf::ParagraphFormat MarkdownParser::listParagraphStyle(double firstLineHeadIndent, double headIndent, double lineSpacing)
{
    pdf::ParagraphFormat style;
    style.lineSpacing = lineSpacing;
    style.firstLineHeadIndent = firstLineHeadIndent;
    style.headIndent = headIndent;
    style.tabStop = headIndent;
    return style;
}

pdf::AttributedText MarkdownParser::attributedString(const QList<ParsedLine> &lines, const pdf::Font &font,
                                                     double white, double lineSpacing, const WidthMeasure &measure)
{
    using Kind = LineType::Kind;
    using pdf::TextRole;
    const pdf::ParagraphFormat base{lineSpacing, 0, 0, std::nullopt};
    const Fonts bodyFonts = MarkdownParser::font(font);
    auto bodyFont = [&bodyFonts](Style s) -> const pdf::Font & {
        switch (s) {
        case Style::plain: return bodyFonts.plain;
        case Style::bold: return bodyFonts.bold;
        case Style::italic: return bodyFonts.italic;
        case Style::boldItalic: return bodyFonts.boldItalic;
        case Style::code: return bodyFonts.code;
        }
        return bodyFonts.plain;
    };

    // Every item of a run of numbered items hangs at the widest number of the run.
    QList<std::optional<double>> orderedIndents(lines.size());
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
        if (index > 0)
            out.append(QStringLiteral("\n"), font, white, base);
        const qsizetype lineStart = out.text.size();
        TextRole role = TextRole::paragraph;
        switch (line.lineType.kind) {
        case Kind::emptyLine:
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
            const double size = font.size + (level == 1 ? 3 : level == 2 ? 1.5 : 0);
            const pdf::Font bold{pdf::FontFamily::userInterface, size, pdf::FontWeight::bold, false};
            pdf::Font boldItalic = bold;
            boldItalic.italic = true;
            const pdf::Font code{pdf::FontFamily::monospaced, size - 0.5, pdf::FontWeight::bold, false};
            for (const Span &s : line.spans) {
                const pdf::Font &f = s.style == Style::code ? code
                    : (s.style == Style::italic || s.style == Style::boldItalic) ? boldItalic
                                                                                 : bold;
                out.append(s.text, f, white, base);
            }
            role = level == 1 ? TextRole::heading1 : level == 2 ? TextRole::heading2 : TextRole::heading3;
            break;
        }
        case Kind::unorderedListItem: {
            const double level = double(line.lineType.value);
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
            out.append(QString::number(line.lineType.value) + QStringLiteral(".\t"), font, white, style);
            for (const Span &s : line.spans)
                out.append(s.text, bodyFont(s.style), white, style);
            role = TextRole::listItem;
            break;
        }
        }
        const bool isHeading = line.lineType.kind == Kind::heading;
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
