/*
 * Follows Markdown text through its stages: parse() splits a body into typed lines, parseInline()
 * splits a line's text into styled spans, and attributedString() turns the lines into one text
 * with fonts, indents, roles and block numbers. The first two are checked with tables of input and
 * exact output. The styled tests go through styled(), which uses a fixed base font and a made-up
 * character width, so positions and indents can be worked out by hand without real fonts.
 */
#include "Vellumcraft/MarkdownBodyParser.h"

#include <gtest/gtest.h>

using namespace quillane;
using MP = MarkdownParser;
using Style = MP::InlineStyle;
using LT = MP::LineType;
using Role = pdf::TextRole;

namespace {

MP::StyledSpan span(const char *text, Style style = Style::plain)
{
    return MP::StyledSpan{QString::fromUtf8(text), style};
}

// Writes each span as its style number and text in brackets, for example [0:word ][0:**second] if
// plain is 0. That makes it visible in a failure where a text was split, even between spans of
// equal style.
std::string describe(const QList<MP::StyledSpan> &spans)
{
    std::string out;
    for (const auto &s : spans)
        out += "[" + std::to_string(int(s.style)) + ":" + s.text.toStdString() + "]";
    return out;
}

// Every character is 6 points wide, so indents are easy to work out by hand.
double sixPerCharacter(const QString &text, const pdf::Font &)
{
    return 6.0 * text.size();
}

// The sizes expected further down go with this 11 point font: code in body text is 10.5 points.
const pdf::Font kBase{pdf::FontFamily::userInterface, 11, pdf::FontWeight::regular, false};

// Runs both stages with the fixed width function, so a marker such as "10." measures 3 x 6 = 18
// points.
pdf::AttributedText styled(const QString &body)
{
    return MP::attributedString(MP::parse(body), kBase, 0, 4, sixPerCharacter);
}

TEST(MarkdownParserLines, ClassifiesEachLine)
{
    struct Case
    {
        const char *line;
        LT type;
        QList<MP::StyledSpan> spans;
    };
    // A heading needs one to three # signs, a space and some text; otherwise the line stays a
    // paragraph with its signs intact. A list marker needs the space but no text, so "- " is an
    // item with no spans. Three leading spaces give level 1, while a leading tab makes no list
    // item. Numbers are read by value, 007 as 7, but one too large for the integer, or written in
    // non-ASCII digits, leaves the line a paragraph.
    const Case cases[] = {
        {"#Word", LT::paragraph(), {span("#Word")}},
        {"#### Word", LT::paragraph(), {span("#### Word")}},
        {"#   ", LT::paragraph(), {span("#   ")}},
        {" \t ", LT::emptyLine(), {}},
        {"# \t", LT::paragraph(), {span("# \t")}},
        {"### Word", LT::heading(3), {span("Word")}},
        {"#\tWord", LT::paragraph(), {span("#\tWord")}},
        {"   - Word", LT::unorderedListItem(1), {span("Word")}},
        {"\t- Word", LT::paragraph(), {span("\t- Word")}},
        {"-Word", LT::paragraph(), {span("-Word")}},
        {"- ", LT::unorderedListItem(0), {}},
        {"* item", LT::unorderedListItem(0), {span("item")}},
        {"*Word*", LT::paragraph(), {span("Word", Style::italic)}},
        {"7.", LT::paragraph(), {span("7.")}},
        {"7.Word", LT::paragraph(), {span("7.Word")}},
        {"7. ", LT::orderedListItem(7), {}},
        {"007. Item", LT::orderedListItem(7), {span("Item")}},
        {"  12. Item", LT::orderedListItem(12), {span("Item")}},
        {"12345678901234567890. Item", LT::paragraph(), {span("12345678901234567890. Item")}},
        {"\u0663. Item", LT::paragraph(), {span("\u0663. Item")}},
        {"  plain  ", LT::paragraph(), {span("  plain  ")}},
        // A space that carries a combining mark is not a space.
        {"-\u0301 Word", LT::paragraph(), {span("-\u0301 Word")}},
    };
    for (const Case &c : cases) {
        const QList<MP::ParsedLine> lines = MP::parse(QString::fromUtf8(c.line));
        // The element access below needs exactly one line, so the test stops here if there are
        // more or none.
        ASSERT_EQ(lines.size(), 1) << c.line;
        EXPECT_EQ(lines[0].lineType, c.type) << c.line;
        EXPECT_EQ(lines[0].spans, c.spans) << c.line << " gave " << describe(lines[0].spans);
    }
}

TEST(MarkdownParserLines, LineEndsOfEveryKindSplitAlike)
{
    EXPECT_TRUE(MP::parse(QString()).isEmpty());
    // A line end at the close of the body opens one more, empty line: "a\nb\n" gives three lines.
    // A carriage return with a line feed counts as a single break, otherwise the next comparison
    // would find extra empty lines.
    const QList<MP::ParsedLine> lf = MP::parse(QStringLiteral("a\nb\n"));
    EXPECT_EQ(MP::parse(QStringLiteral("a\r\nb\r\n")), lf);
    EXPECT_EQ(MP::parse(QStringLiteral("a\rb\r")), lf);
    ASSERT_EQ(lf.size(), 3);
    EXPECT_EQ(lf[2].lineType, LT::emptyLine());
    EXPECT_EQ(MP::parse(QStringLiteral("\n")).size(), 2);
}

TEST(MarkdownParserInline, ReadsEmphasisAndCode)
{
    struct Case
    {
        const char *text;
        QList<MP::StyledSpan> spans;
    };
    // Code replaces the style around it instead of adding to it, and stars inside code are plain
    // text. Italic inside bold becomes boldItalic. A marker that finds no partner stays as text
    // but still starts a new span, so "word **second" gives two plain spans. In "****a****" three
    // stars are taken as the marker; the fourth falls into the text, and one is left over at the
    // end.
    const Case cases[] = {
        {"**bold** word *it*", {span("bold", Style::bold), span(" word "), span("it", Style::italic)}},
        {"***both***", {span("both", Style::boldItalic)}},
        {"**first *second***", {span("first ", Style::bold), span("second", Style::boldItalic)}},
        {"**`code`**", {span("code", Style::code)}},
        {"***`code` x***", {span("code", Style::code), span(" x", Style::boldItalic)}},
        {"2 * 3 * 4", {span("2 * 3 * 4")}},
        {"**never closed", {span("**never closed")}},
        {"word **second", {span("word "), span("**second")}},
        {"a`b", {span("a"), span("`b")}},
        {"``", {span("``")}},
        {"******", {span("******")}},
        {"`a*b`", {span("a*b", Style::code)}},
        // A star preceded by a space never closes; the first one that can, does.
        {"*a **b** c*", {span("a *", Style::italic), span("b"), span("** c*")}},
        {"*a*b", {span("a", Style::italic), span("b")}},
        // A closing star followed by another star does not close; the failed marker still splits.
        {"*a**", {span("*a"), span("**")}},
        {"**a *b**", {span("a ", Style::bold), span("*b", Style::bold)}},
        {"x ***", {span("x "), span("***")}},
        {"****a****", {span("*a", Style::boldItalic), span("*")}},
    };
    for (const Case &c : cases) {
        const QList<MP::StyledSpan> spans = MP::parseInline(QString::fromUtf8(c.text));
        EXPECT_EQ(spans, c.spans) << c.text << " gave " << describe(spans);
    }
}

TEST(MarkdownParserStyledText, RolesAndBlocksFollowTheLines)
{
    // The empty line comes out as a single space, which gives it a character to carry its role.
    // List markers become a bullet and a tab, so the positions below count those characters too.
    const pdf::AttributedText text = styled(QStringLiteral("# Head\none\ntwo\n\n- a\n- b\nafter"));
    EXPECT_EQ(text.text, QStringLiteral("Head\none\ntwo\n \n\u2022\ta\n\u2022\tb\nafter"));
    struct Expect
    {
        qsizetype index;
        std::optional<Role> role;
        std::optional<int> block;
    };
    // Positions refer to the finished text: "Head" fills 0 to 3, "one" starts at 5, the space of
    // the empty line is at 13 and the bullets are at 15 and 19. The empty line has no block itself
    // but ends the one before it, so the list gets block 2. Positions outside the text, negative
    // or too large, give no role and no block.
    const Expect expected[] = {
        {0, Role::heading1, 0},          // heading
        {4, std::nullopt, std::nullopt}, // the line feed carries nothing
        {5, Role::paragraph, 1},
        {9, Role::paragraph, 1}, // two paragraph lines share a block
        {13, Role::emptyLine, std::nullopt},
        {15, Role::listItem, 2},
        {19, Role::listItem, 2},
        {23, Role::paragraph, 2}, // a paragraph right after the list stays in its block
        {-1, std::nullopt, std::nullopt},
        {100, std::nullopt, std::nullopt}, // outside the text
    };
    for (const Expect &e : expected) {
        EXPECT_EQ(text.roleAt(e.index), e.role) << e.index;
        EXPECT_EQ(text.blockAt(e.index), e.block) << e.index;
    }
}

TEST(MarkdownParserStyledText, EdgeBodies)
{
    EXPECT_TRUE(styled(QString()).text.isEmpty());
    // The final line end leaves an empty line, so a space follows the line feed and position 2
    // carries the emptyLine role.
    const pdf::AttributedText letter = styled(QStringLiteral("a\n"));
    EXPECT_EQ(letter.text, QStringLiteral("a\n "));
    EXPECT_EQ(letter.roleAt(2), Role::emptyLine);
    // A bullet with no text is its marker alone; a heading stands as its own block after it.
    const pdf::AttributedText bare = styled(QStringLiteral("- \n### Three"));
    EXPECT_EQ(bare.text, QStringLiteral("\u2022\t\nThree"));
    EXPECT_EQ(bare.roleAt(0), Role::listItem);
    // The bullet, the tab and the line feed take positions 0 to 2, so the heading starts at 3.
    EXPECT_EQ(bare.roleAt(3), Role::heading3);
    EXPECT_EQ(bare.blockAt(3), 1);
    // The number is printed from its parsed value, so leading zeros are lost.
    EXPECT_EQ(styled(QStringLiteral("007. x")).text, QStringLiteral("7.\tx"));
}

TEST(MarkdownParserStyledText, FontsAndParagraphStyles)
{
    const pdf::AttributedText text = styled(QStringLiteral("# H *i* `c`\n**b** `m`\n  - deep"));
    // The run is dereferenced without a check, so the index must point at a character that has
    // one; a line feed does not.
    auto fontAt = [&](qsizetype i) { return text.runAt(i)->font; };
    // Heading level 1: 14 points bold; italic spans keep bold; code is monospaced bold 13.5.
    EXPECT_EQ(fontAt(0), (pdf::Font{pdf::FontFamily::userInterface, 14, pdf::FontWeight::bold, false}));
    EXPECT_EQ(fontAt(2), (pdf::Font{pdf::FontFamily::userInterface, 14, pdf::FontWeight::bold, true}));
    EXPECT_EQ(fontAt(4), (pdf::Font{pdf::FontFamily::monospaced, 13.5, pdf::FontWeight::bold, false}));
    // The markers are gone from the finished text, so this finds the bold letter itself. The space
    // after it is at body + 1 and the code letter at body + 2.
    const qsizetype body = text.text.indexOf(QLatin1Char('b'));
    EXPECT_EQ(fontAt(body), (pdf::Font{pdf::FontFamily::userInterface, 11, pdf::FontWeight::bold, false}));
    EXPECT_EQ(fontAt(body + 1), kBase);
    EXPECT_EQ(fontAt(body + 2), (pdf::Font{pdf::FontFamily::monospaced, 10.5, pdf::FontWeight::regular, false}));
    const pdf::ParagraphFormat list = text.runAt(text.text.indexOf(QStringLiteral("deep")))->paragraph;
    // The item starts at 16; a bullet 6 points wide and the 5 point gap bring its text to 27.
    EXPECT_EQ(list, (pdf::ParagraphFormat{4, 16, 27, 27.0}));
    EXPECT_EQ(text.runAt(0)->paragraph, (pdf::ParagraphFormat{4, 0, 0, std::nullopt}));
}

TEST(MarkdownParserStyledText, NumberedRunsShareTheWidestIndent)
{
    // "10." is 18 points wide: 18 + 5 = 23 for both items; after the empty line "1." gives 12 + 5.
    const pdf::AttributedText text = styled(QStringLiteral("9. a\n10. b\n\n1. c"));
    // Finds the first occurrence, so each letter looked up must appear just once in the text.
    const auto indentAt = [&](const QString &needle) {
        return text.runAt(text.text.indexOf(needle))->paragraph.headIndent;
    };
    // Alone, "9." would give 12 + 5 = 17; it takes 23 from its wider neighbour so that the texts
    // of both items line up.
    EXPECT_EQ(indentAt(QStringLiteral("a")), 23);
    EXPECT_EQ(indentAt(QStringLiteral("b")), 23);
    EXPECT_EQ(indentAt(QStringLiteral("c")), 17);
    // A marker width that isn't whole: 7.2 + 5 = 12.2 becomes 13, so the indent is rounded up and
    // the text does not run into its marker.
    const pdf::AttributedText fractional = MP::attributedString(MP::parse(QStringLiteral("1. x")), kBase, 0, 4,
                                                                [](const QString &, const pdf::Font &) { return 7.2; });
    EXPECT_EQ(fractional.runAt(0)->paragraph.headIndent, 13);
}

} // namespace
