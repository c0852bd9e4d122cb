#include "VellumcraftUI/MarkdownEditing.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quillane::MarkdownEditing {

// Readable failure output for the tables below.
void PrintTo(const Range &r, std::ostream *os)
{
    *os << "(" << r.location << ", " << r.length << ")";
}
void PrintTo(const StyleRun &run, std::ostream *os)
{
    static const char *names[] = {"bold", "italic", "boldItalic", "marker", "listMarker", "heading"};
    *os << names[static_cast<int>(run.kind)] << " ";
    PrintTo(run.range, os);
}
void PrintTo(const Edit &e, std::ostream *os)
{
    *os << "\"" << e.text.toStdString() << "\" ";
    PrintTo(e.selection, os);
}

} // namespace quillane::MarkdownEditing

namespace {

using namespace quillane::MarkdownEditing;
using K = RunKind;
using namespace Qt::StringLiterals;

struct RunsCase
{
    const char16_t *text;
    QList<StyleRun> runs;
};

TEST(MarkdownStyleRuns, FindsEmphasisListMarkersAndHeadings)
{
    const RunsCase cases[] = {
        {u"", {}},
        {u"***x***", {{{0, 3}, K::marker}, {{3, 1}, K::boldItalic}, {{4, 3}, K::marker}}},
        {u"**a** and *b*",
         {{{0, 2}, K::marker},
          {{2, 1}, K::bold},
          {{3, 2}, K::marker},
          {{10, 1}, K::marker},
          {{11, 1}, K::italic},
          {{12, 1}, K::marker}}},
        {u"* item", {{{0, 2}, K::listMarker}}},
        {u"  - item", {{{0, 4}, K::listMarker}}},
        {u"1. x", {{{0, 3}, K::listMarker}}},
        {u"-item", {}},
        {u"## Title", {{{0, 3}, K::marker}, {{3, 5}, K::heading}}},
        {u"#### Title", {}},
        {u"#Title", {}},
        {u"# ", {}},
        // The content must begin and end with a non-blank character and hold no asterisk.
        {u"** x**", {}},
        {u"**x **", {}},
        {u"**a*b**", {}},
        // No span crosses a line break of any kind.
        {u"**a\nb**", {}},
        {u"*a\nb*", {}},
        // A heading ends at a CR too, and the second line's marker is found after it.
        {u"# A\r- b", {{{4, 2}, K::listMarker}, {{0, 2}, K::marker}, {{2, 1}, K::heading}}},
        // Emphasis inside a list item and a heading: the runs overlap and keep their order.
        {u"- **b**", {{{2, 2}, K::marker}, {{4, 1}, K::bold}, {{5, 2}, K::marker}, {{0, 2}, K::listMarker}}},
        // Positions count UTF-16 code units: the emoji before the span takes two.
        {u"\U0001F600 *x*", {{{3, 1}, K::marker}, {{4, 1}, K::italic}, {{5, 1}, K::marker}}},
    };
    for (const RunsCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(styleRuns(text), c.runs) << "text: " << text.toStdString();
    }
    // A broken surrogate pair (pasted from elsewhere) leaves the rest of the body styled.
    const QString broken = QChar(0xD800) + u" *x*"_s;
    EXPECT_EQ(styleRuns(broken), (QList<StyleRun>{{{2, 1}, K::marker}, {{3, 1}, K::italic}, {{4, 1}, K::marker}}));
}

TEST(MarkdownStyleRuns, CaretStyleCountsOnlyEmphasisWithBothEnds)
{
    struct Case
    {
        const char16_t *text;
        qsizetype location;
        CaretStyle expected;
    } cases[] = {
        {u"***x***", 3, {true, true}},         {u"***x***", 4, {true, true}},
        {u"***x***", 1, {false, false}}, // inside the marker
        {u"**a** and *b*", 2, {true, false}},  {u"**a** and *b*", 3, {true, false}},
        {u"**a** and *b*", 12, {false, true}}, {u"**a** and *b*", 7, {false, false}},
        {u"## Title", 4, {false, false}}, // headings don't count
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(caretStyle(styleRuns(text), c.location), c.expected)
            << "text: " << text.toStdString() << " at " << c.location;
    }
}

enum class Op { bold, italic, list, returnKey };

struct EditCase
{
    Op op;
    const char16_t *text;
    Range selection;
    const char16_t *expectedText; // nullptr: Return is left to the editor
    Range expectedSelection;
};

std::optional<Edit> apply(Op op, const QString &text, Range selection)
{
    switch (op) {
    case Op::bold:
        return toggleEmphasis(text, selection, 2);
    case Op::italic:
        return toggleEmphasis(text, selection, 1);
    case Op::list:
        return toggleList(text, selection);
    case Op::returnKey:
        return listContinuation(text, selection);
    }
    return std::nullopt;
}

void runEditCases(const std::initializer_list<EditCase> &cases)
{
    for (const EditCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const std::optional<Edit> edit = apply(c.op, text, c.selection);
        const std::string what = "op " + std::to_string(static_cast<int>(c.op)) + " on \"" + text.toStdString()
                                 + "\" at (" + std::to_string(c.selection.location) + ", "
                                 + std::to_string(c.selection.length) + ")";
        if (!c.expectedText) {
            EXPECT_FALSE(edit.has_value()) << what;
            continue;
        }
        ASSERT_TRUE(edit.has_value()) << what;
        EXPECT_EQ(*edit, (Edit{QString::fromUtf16(c.expectedText), c.expectedSelection})) << what;
    }
}

TEST(MarkdownEmphasisToggle, WrapsUnwrapsAndSplitsSpans)
{
    runEditCases({
        // Caret: an empty pair opens, and closes again.
        {Op::bold, u"", {0, 0}, u"****", {2, 0}},
        {Op::bold, u"****", {2, 0}, u"", {0, 0}},
        {Op::italic, u"****", {2, 0}, u"******", {3, 0}},
        {Op::italic, u"**", {1, 0}, u"", {0, 0}},
        // A selection of blanks acts as a caret at its end.
        {Op::bold, u"a  b", {1, 2}, u"a  ****b", {5, 0}},
        // Wrap and unwrap a word; markers inside or around the selection both count.
        {Op::bold, u"word", {0, 4}, u"**word**", {2, 4}},
        {Op::bold, u"**word**", {2, 4}, u"word", {0, 4}},
        {Op::bold, u"**word**", {0, 8}, u"word", {0, 4}},
        {Op::italic, u"***word***", {0, 10}, u"**word**", {0, 8}},
        {Op::italic, u"*word*", {1, 4}, u"word", {0, 4}},
        {Op::bold, u"*word*", {1, 4}, u"***word***", {3, 4}},
        // Outer blanks stay outside the markers.
        {Op::bold, u" word ", {0, 6}, u" **word** ", {3, 4}},
        {Op::bold, u"word\n", {0, 5}, u"**word**\n", {2, 4}},
        // Part of a wider span changes its style alone.
        {Op::bold, u"**one two**", {6, 3}, u"**one** two", {8, 3}},
        {Op::italic, u"**one two**", {6, 3}, u"**one** ***two***", {11, 3}},
        {Op::bold, u"***one two***", {7, 3}, u"***one*** *two*", {11, 3}},
        {Op::italic, u"*one two*", {5, 3}, u"*one* two", {6, 3}},
        {Op::bold, u"**one two three**", {6, 3}, u"**one** two **three**", {8, 3}},
        // A stale range past the end acts on the end of the text.
        {Op::bold, u"ab", {5, 3}, u"ab****", {4, 0}},
    });
}

TEST(MarkdownListToggle, AddsAndRemovesBullets)
{
    runEditCases({
        {Op::list, u"", {0, 0}, u"- ", {2, 0}},
        {Op::list, u"a\n\nb\n", {0, 5}, u"- a\n\n- b\n", {0, 8}},
        {Op::list, u"- a\n\n- b\n", {0, 8}, u"a\n\nb\n", {0, 4}},
        {Op::list, u"- a\nb", {0, 5}, u"- a\n- b", {0, 7}},
        {Op::list, u"- a\n* b", {0, 7}, u"a\nb", {0, 3}},
        // The caret follows its text; inside a removed marker it lands where the marker began.
        {Op::list, u"  - item", {3, 0}, u"  item", {2, 0}},
        {Op::list, u"  - item", {6, 0}, u"  item", {4, 0}},
        {Op::list, u"  - item", {1, 0}, u"  item", {1, 0}},
        {Op::list, u"  item", {4, 0}, u"  - item", {6, 0}},
        {Op::list, u"  item", {1, 0}, u"  - item", {1, 0}},
        // Only the caret's line changes; the lines around it keep their text.
        {Op::list, u"one\ntwo\nthree", {5, 0}, u"one\n- two\nthree", {7, 0}},
        // Blank lines alone get bullets; numbered items are no bullets.
        {Op::list, u"\n\n", {0, 2}, u"- \n- \n", {0, 5}},
        {Op::list, u"\n\n", {0, 1}, u"- \n\n", {0, 2}},
        {Op::list, u"1. x", {0, 0}, u"- 1. x", {2, 0}},
        // A selection ending right after a line feed does not take in the next line.
        {Op::list, u"a\nb", {0, 2}, u"- a\nb", {0, 3}},
        // CR LF ends a line as one terminator.
        {Op::list, u"a\r\nb", {3, 0}, u"a\r\n- b", {5, 0}},
        {Op::list, u"a", {9, 0}, u"- a", {3, 0}},
    });
}

TEST(MarkdownListContinuation, ContinuesEndsOrDeclines)
{
    runEditCases({
        {Op::returnKey, u"- milk", {6, 0}, u"- milk\n- ", {9, 0}},
        {Op::returnKey, u"* milk", {6, 0}, u"* milk\n* ", {9, 0}},
        {Op::returnKey, u"  3. eggs", {9, 0}, u"  3. eggs\n  4. ", {15, 0}},
        {Op::returnKey, u"- milk and eggs", {6, 0}, u"- milk\n-  and eggs", {9, 0}},
        {Op::returnKey, u"a\n- milk\nb", {8, 0}, u"a\n- milk\n- \nb", {11, 0}},
        // An empty item ends the list and keeps the line's terminator.
        {Op::returnKey, u"- ", {2, 0}, u"", {0, 0}},
        {Op::returnKey, u"- a\n- \t\nz", {7, 0}, u"- a\n\nz", {4, 0}},
        {Op::returnKey, u"9. x", {4, 0}, u"9. x\n10. ", {9, 0}},
        // No continuation.
        {Op::returnKey, u"-milk", {5, 0}, nullptr, {}},
        {Op::returnKey, u"1.milk", {6, 0}, nullptr, {}},
        {Op::returnKey, u"1) milk", {7, 0}, nullptr, {}},
        {Op::returnKey, u"- milk", {2, 4}, nullptr, {}},
        {Op::returnKey, u"- milk", {1, 0}, nullptr, {}},
        {Op::returnKey, u"plain", {5, 0}, nullptr, {}},
        {Op::returnKey, u"", {0, 0}, nullptr, {}},
        {Op::returnKey, u"\u0663. x", {4, 0}, nullptr, {}}, // only ASCII digits number an item
        {Op::returnKey, u"9223372036854775807. x", {22, 0}, nullptr, {}},
        {Op::returnKey, u"99999999999999999999. x", {23, 0}, nullptr, {}},
        {Op::returnKey, u"9223372036854775806. x", {22, 0}, u"9223372036854775806. x\n9223372036854775807. ", {44, 0}},
    });
}

} // namespace
