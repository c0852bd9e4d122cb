/*
 * Tests how measured body lines are divided into pages, without drawing anything. A short text
 * notation is turned into lines stacked down the page, paginate() divides them using one height
 * for the first page and another for later ones, and the resulting slices are compared with the
 * expected ones. A second test calls the break adjustment directly for the cases where moving a
 * break would empty the page.
 */
#include "Vellumcraft/pdf/PDFGenerator.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace quillane;
using Line = PDFGenerator::BodyLine;
using Slice = PDFGenerator::PageSlice;

namespace {

// "p0" is a 10-point paragraph line of block 0, "h1" a heading line of block 1, "." an empty
// line; ":180" after a token gives that line another height.
QList<Line> lines(const char *shape)
{
    QList<Line> out;
    double y = 0;
    for (const QString &token : QString::fromLatin1(shape).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = token.split(QLatin1Char(':'));
        const double height = parts.size() > 1 ? parts[1].toDouble() : 10;
        Line line;
        // Each line stands for one character, so its location equals its index.
        line.location = out.size();
        line.length = 1;
        line.minY = y;
        line.maxY = y + height;
        // An empty line keeps the default block and heading values; that is what marks it as
        // empty.
        if (parts[0] != QLatin1String(".")) {
            line.block = parts[0].mid(1).toInt();
            line.isHeading = parts[0].startsWith(QLatin1Char('h'));
        }
        // Lines touch, so the height of a run is the last maxY minus the first minY.
        y = line.maxY;
        out.append(line);
    }
    return out;
}

// Writes slices as half-open ranges, for example "[0,3)[3,5)" for two pages.
std::string describe(const QList<Slice> &pages)
{
    std::string out;
    for (const Slice &s : pages)
        out += "[" + std::to_string(s.firstLine) + "," + std::to_string(s.endLine) + ")";
    return out;
}

struct Case
{
    const char *name;
    const char *lines;
    double firstPage;
    double laterPage;
    QList<Slice> pages;
};

TEST(Pagination, BreaksPagesByTheRules)
{
    const Case cases[] = {
        {"everything fits", "p0 p0 . p1", 100, 100, {{0, 4}}},
        {"no lines at all", "", 100, 100, {{0, 0}}},
        {"half a point of tolerance", "p0 p0 p0 p0:10.5", 40, 100, {{0, 4}}},
        {"beyond the tolerance", "p0 p0 p0 p1:10.6", 40, 100, {{0, 3}, {3, 4}}},
        {"five lines, four fit: three stay, two move", "p0 p0 p0 p0 p0", 40, 100, {{0, 3}, {3, 5}}},
        {"two and two stay split", "p0 p0 p0 p0", 20, 100, {{0, 2}, {2, 4}}},
        {"a short block low on the page moves whole", "p0 p0 p0 p1 p1 p1", 40, 100, {{0, 3}, {3, 6}}},
        {"a block taller than a page keeps its first line; the widow rule still applies",
         "p0 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1 p1",
         20,
         100,
         {{0, 2}, {2, 12}, {12, 22}, {22, 31}, {31, 33}}},
        {"a heading moves with the line that follows it", "p0 p0 p0 h1 p2 p2 p2", 40, 100, {{0, 3}, {3, 7}}},
        {"a two-line heading moves whole", "p0 p0 p0 h1 h1 p2 p2", 50, 100, {{0, 3}, {3, 7}}},
        {"a heading past an empty line still moves", "p0 p0 h1 . p2", 40, 100, {{0, 2}, {2, 5}}},
        {"a heading opening the page stays", "h0 h0 p1:180", 50, 100, {{0, 2}, {2, 3}}},
        {"nothing fits under the header", "p0 p0", 0, 100, {{0, 0}, {0, 2}}},
        {"empty lines never open a page", "p0 p0 p0 p0 . . p1 p1", 40, 100, {{0, 4}, {6, 8}}},
        {"trailing empty lines add no page", "p0 p0 . . .", 20, 100, {{0, 2}}},
        {"a line taller than a page stands alone", "p0 p1:500 p2", 10, 100, {{0, 1}, {1, 2}, {2, 3}}},
    };
    for (const Case &c : cases) {
        const QList<Slice> pages = PDFGenerator::paginate(lines(c.lines), c.firstPage, c.laterPage);
        EXPECT_EQ(pages, c.pages) << c.name << ": got " << describe(pages);
    }
}

TEST(Pagination, AdjustedBreakNeverReturnsAnEmptyPage)
{
    // Only the heading itself is above the break: moving it would leave the page empty.
    const QList<Line> l = lines("h0 p1 p1");
    EXPECT_EQ(PDFGenerator::adjustedBreak(l, 0, 1, 100), 1);
    // A block that began on an earlier page counts only its lines on this page.
    const QList<Line> tall = lines("p0 p0 p0 p0 p0 p0");
    EXPECT_EQ(PDFGenerator::adjustedBreak(tall, 3, 4, 100), 4);
}

} // namespace
