#pragma once

#include "platform/core/AttributedText.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace quillane {

// Reads a note body written in the editor's small Markdown subset (headings, bullet and numbered
// lists, bold, italic and code inside a line) for the PDF writer: first into classified lines,
// then into the styled text the PDF is drawn from, whose lines carry a role and a block number for
// pagination and tagging.
// Every input is accepted; what is not recognised stays plain text. Pure functions.
class MarkdownParser
{
public:
    MarkdownParser() = delete;

    enum class InlineStyle : quint8 { plain, bold, italic, boldItalic, code };

    struct StyledSpan
    {
        QString text;
        InlineStyle style = InlineStyle::plain;
        friend bool operator==(const StyledSpan &, const StyledSpan &) = default;
    };

    struct LineType
    {
        enum class Kind : quint8 { unorderedListItem, orderedListItem, heading, paragraph, emptyLine };
        Kind kind = Kind::paragraph;
        qint64 value = 0; // the level of a bullet or heading, the number of a numbered item

        static LineType unorderedListItem(int level) { return {Kind::unorderedListItem, level}; }
        static LineType orderedListItem(qint64 number) { return {Kind::orderedListItem, number}; }
        static LineType heading(int level) { return {Kind::heading, level}; }
        static LineType paragraph() { return {Kind::paragraph, 0}; }
        static LineType emptyLine() { return {Kind::emptyLine, 0}; }
        friend bool operator==(const LineType &, const LineType &) = default;
    };

    struct ParsedLine
    {
        LineType lineType;
        QList<StyledSpan> spans;
        friend bool operator==(const ParsedLine &, const ParsedLine &) = default;
    };

    // The body fonts of the five inline styles.
    struct Fonts
    {
        pdf::Font plain, bold, italic, boldItalic, code;
    };

    // Width of a text set in a font, in points; the numbered-item indents depend on it.
    using WidthMeasure = std::function<double(const QString &text, const pdf::Font &font)>;

    // One classified line per line of the text; an empty text gives no lines.
    static QList<ParsedLine> parse(const QString &text);
    // Level and trimmed text of "# Title" ... "### Title".
    static std::optional<std::pair<int, QString>> parseHeading(const QString &line);
    // Level (leading spaces / 2) and text of "- item" or "* item".
    static std::optional<std::pair<int, QString>> parseBullet(const QString &line);
    // Number and text of "12. item".
    static std::optional<std::pair<qint64, QString>> parseOrdered(const QString &line);
    static QList<StyledSpan> parseInline(const QString &text);

    // The styled text of the lines, set in `font` with ink of grey level `white` and the given
    // line spacing. Every line's characters carry its role; paragraphs, lists and headings are
    // numbered as blocks from 0, and empty lines have no block.
    static pdf::AttributedText attributedString(const QList<ParsedLine> &lines, const pdf::Font &font, double white,
                                                double lineSpacing, const WidthMeasure &measure);
    static Fonts font(const pdf::Font &base);
    static pdf::ParagraphFormat listParagraphStyle(double firstLineHeadIndent, double headIndent, double lineSpacing);
};

} // namespace quillane
