/*
 * Finds emphasis, headings and list markers in a Markdown string, and works out the text and
 * selection that follow from toggling emphasis, toggling a list or pressing Return in a list item.
 * Nothing is kept between calls but the compiled expressions: an edit takes the text with a range
 * in UTF-16 positions and returns the whole new text with a range that is valid only in that new
 * text, so both must be applied together. Emphasis edits consult styleRuns() to see which span
 * surrounds the selection; the list edits go through lineRangeOf() to reach whole lines.
 */
#include "VellumcraftUI/MarkdownEditing.h"

#include "Vellumcraft/TextUtils.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include <limits>

namespace quillane::MarkdownEditing {

namespace {

// "(*ANY)" makes every Unicode line terminator end a line for ".", "^" and "$", so a heading
// or a list marker never runs across a CR, U+2028 or U+2029 the editor may hold.
QRegularExpression compiled(const QString &pattern, QRegularExpression::PatternOptions extra = {})
{
    // The verb counts only at the very start of a pattern, hence the prefix here. Unicode
    // properties widen \s and \d too, so a no-break space is white space to these patterns.
    QRegularExpression re(QStringLiteral("(*ANY)") + pattern, QRegularExpression::UseUnicodePropertiesOption | extra);
    re.optimize();
    return re;
}

const QRegularExpression &boldItalicRegex()
{
    // The lookarounds demand a non-space just inside the markers: "***a b***" matches, "*** a***"
    // does not. The content can't hold an asterisk or a line feed, so a span never takes in
    // another one.
    static const QRegularExpression re = compiled(QStringLiteral(R"(\*\*\*(?=\S)([^*\n]+?)(?<=\S)\*\*\*)"));
    return re;
}

const QRegularExpression &boldRegex()
{
    static const QRegularExpression re = compiled(QStringLiteral(R"(\*\*(?=\S)([^*\n]+?)(?<=\S)\*\*)"));
    return re;
}

const QRegularExpression &italicRegex()
{
    // The lookarounds keep this off longer runs of asterisks: in "**a**" no asterisk qualifies as
    // an opening, since each has another beside it.
    static const QRegularExpression re = compiled(QStringLiteral(R"((?<!\*)\*(?=[^\s*])([^*\n]+?)(?<=\S)\*(?!\*))"));
    return re;
}

const QRegularExpression &listMarkerRegex()
{
    static const QRegularExpression re = compiled(QStringLiteral(R"(^[ \t]*(?:[-*]|\d+\.) )"),
                                                  QRegularExpression::MultilineOption);
    return re;
}

const QRegularExpression &headingRegex()
{
    // Exactly one space may follow the one to three number signs: "#### x" and "#  x" are no
    // headings.
    static const QRegularExpression re = compiled(QStringLiteral(R"(^(#{1,3} )(\S.*)$)"),
                                                  QRegularExpression::MultilineOption);
    return re;
}

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x000A || u == 0x000D || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

Range groupRange(const QRegularExpressionMatch &m, int group)
{
    return {m.capturedStart(group), m.capturedLength(group)};
}

bool overlaps(Range a, Range b)
{
    // Ranges that merely touch don't overlap: {0, 3} and {3, 2} give 3 - 3 = 0.
    return std::min(a.end(), b.end()) - std::max(a.location, b.location) > 0;
}

bool isEmphasis(RunKind kind)
{
    return kind == RunKind::bold || kind == RunKind::italic || kind == RunKind::boldItalic;
}

int markerWidth(RunKind kind)
{
    switch (kind) {
    case RunKind::boldItalic:
        return 3;
    case RunKind::bold:
        return 2;
    case RunKind::italic:
        return 1;
    default:
        return 0;
    }
}

// The line range of a text system: from the start of the line holding the range's first
// position to the end (terminator included) of the line holding its last character.
Range lineRangeOf(const QString &text, Range range)
{
    const qsizetype n = text.size();
    qsizetype start = std::clamp<qsizetype>(range.location, 0, n);
    // A position between the CR and LF of one terminator belongs to the line before it.
    if (start > 0 && start < n && text.at(start) == u'\n' && text.at(start - 1) == u'\r')
        --start;
    while (start > 0 && !isLineTerminator(text.at(start - 1)))
        --start;

    // Measured from the last character, not from the range's end, so a selection that stops right
    // after a line break leaves the next line out: {0, 3} in "ab\ncd" yields {0, 3}.
    qsizetype end = std::clamp<qsizetype>(range.length > 0 ? range.end() - 1 : range.location, 0, n);
    while (end < n && !isLineTerminator(text.at(end)))
        ++end;
    if (end < n)
        end += (text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n') ? 2 : 1;
    return {start, end - start};
}

struct LineInfo
{
    qsizetype wsLength = 0;
    bool isBulleted = false;
    bool isBlank = false;
};

LineInfo bulletPrefix(const QString &line)
{
    LineInfo info;
    while (info.wsLength < line.size() && isSpaceOrTab(line.at(info.wsLength)))
        ++info.wsLength;
    const qsizetype ws = info.wsLength;
    // The space is part of the marker: "- " is a bullet even with nothing after it, "-" alone is
    // not.
    info.isBulleted = ws + 1 < line.size() && (line.at(ws) == u'-' || line.at(ws) == u'*') && line.at(ws + 1) == u' ';
    info.isBlank = ws == line.size();
    return info;
}

struct Wrapped
{
    QString text;
    Range content;
};

// Wraps a piece in `width` asterisks, keeping its outer spaces and tabs outside them, because
// "** word**" would no longer read as bold.
Wrapped wrapLine(const QString &piece, int width)
{
    qsizetype i = 0;
    while (i < piece.size() && isSpaceOrTab(piece.at(i)))
        ++i;
    // A blank or empty piece gets no asterisks, which would enclose nothing; its content is then
    // the whole piece.
    if (width <= 0 || i == piece.size())
        return {piece, {0, piece.size()}};
    qsizetype e = piece.size();
    while (e > i && isSpaceOrTab(piece.at(e - 1)))
        --e;
    const QString stars(width, u'*');
    // The content range is relative to the wrapped text: " ab " at width 2 becomes " **ab** " with
    // content {3, 2}.
    return {piece.left(i) + stars + piece.mid(i, e - i) + stars + piece.mid(e), {i + width, e - i}};
}

// Counts the asterisks that end at p, stopping at three, so a longer run counts as bold and italic
// together.
int starsBefore(const QString &text, qsizetype p)
{
    int count = 0;
    while (count < 3 && p - 1 - count >= 0 && text.at(p - 1 - count) == u'*')
        ++count;
    return count;
}

int starsFrom(const QString &text, qsizetype p)
{
    int count = 0;
    while (count < 3 && p + count < text.size() && text.at(p + count) == u'*')
        ++count;
    return count;
}

// Callers take their ranges from the text view, but a stale one must not read past the text.
Range clamped(const QString &text, Range range)
{
    const qsizetype location = std::clamp<qsizetype>(range.location, 0, text.size());
    return {location, std::clamp<qsizetype>(range.length, 0, text.size() - location)};
}

// One or three asterisks carry italic, two or three carry bold.
bool carries(int count, int width)
{
    return (width == 2 && count >= 2) || (width == 1 && count % 2 == 1);
}

} // namespace

// The runs come pass by pass, not in text order: emphasis, then list markers, then headings. They
// may overlap, as in "# **a**", where the heading run {2, 5} contains the bold run {4, 1}.
QList<StyleRun> styleRuns(const QString &body)
{
    // The regex engine refuses a subject with an unpaired surrogate outright, which would drop
    // the styling of the whole body; the replacement character keeps every offset in place.
    const QString text = text::withValidScalars(body);
    QList<StyleRun> runs;
    QList<Range> claimed;

    struct Pass
    {
        const QRegularExpression &re;
        int width;
        RunKind kind;
    };
    // Widest markers first: the bold pattern also matches inside "***a***", from position 1, and
    // is turned away only because the first pass has claimed the whole.
    const Pass passes[] = {
        {boldItalicRegex(), 3, RunKind::boldItalic},
        {boldRegex(), 2, RunKind::bold},
        {italicRegex(), 1, RunKind::italic},
    };
    for (const Pass &pass : passes) {
        auto it = pass.re.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const Range whole = groupRange(m, 0);
            if (std::any_of(claimed.cbegin(), claimed.cend(), [&](Range c) { return overlaps(whole, c); }))
                continue;
            claimed.append(whole);
            // For "***a***" this adds a marker at {0, 3}, the content at {3, 1} and a marker at
            // {4, 3}.
            runs.append({{whole.location, pass.width}, RunKind::marker});
            runs.append({groupRange(m, 1), pass.kind});
            runs.append({{whole.end() - pass.width, pass.width}, RunKind::marker});
        }
    }

    auto markers = listMarkerRegex().globalMatch(text);
    while (markers.hasNext())
        runs.append({groupRange(markers.next(), 0), RunKind::listMarker});

    auto headings = headingRegex().globalMatch(text);
    while (headings.hasNext()) {
        const QRegularExpressionMatch m = headings.next();
        runs.append({groupRange(m, 1), RunKind::marker});
        runs.append({groupRange(m, 2), RunKind::heading});
    }
    return runs;
}

// Both ends of a span's content count as inside, so in "**ab**" the positions 2 to 4 are bold and
// those among the asterisks are not. The first value returned tells bold, the second italic.
CaretStyle caretStyle(const QList<StyleRun> &runs, qsizetype location)
{
    for (const StyleRun &run : runs) {
        if (!isEmphasis(run.kind) || location < run.range.location || location > run.range.end())
            continue;
        return {run.kind != RunKind::italic, run.kind != RunKind::bold};
    }
    return {};
}

// n is the number of asterisks, 2 for bold or 1 for italic; the arithmetic below holds for these
// two alone. The cases are tried in order and the first that fits returns: nothing but blanks
// selected, a selection within a wider span, markers inside the selection, markers around it, and
// last a plain selection to be wrapped.
Edit toggleEmphasis(const QString &text, Range selection, int n)
{
    selection = clamped(text, selection);
    const QString m(n, u'*');
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };

    qsizetype loc = selection.location;
    qsizetype len = selection.length;
    while (len > 0 && isBlank(text.at(loc))) {
        ++loc;
        --len;
    }

    if (len == 0) {
        // A caret (or a selection of blanks, acting as a caret at its end): an empty pair
        // around the caret goes away again, otherwise a new pair is opened around it.
        if (carries(starsBefore(text, loc), n) && carries(starsFrom(text, loc), n)) {
            // Undoes the insertion below: with n = 2, "ab" and the caret at 1 become "a****b" with
            // the caret at 3, and a second toggle removes four characters from 1 on.
            QString out = text;
            out.remove(loc - n, 2 * n);
            return {out, {loc - n, 0}};
        }
        QString out = text;
        out.insert(loc, m + m);
        return {out, {loc + n, 0}};
    }
    // This stops without a bounds check because the loop above has left a non-blank character at
    // loc.
    while (isBlank(text.at(loc + len - 1)))
        --len;

    // Inside a wider span: split it so that only the selection changes its style.
    const QList<StyleRun> runs = styleRuns(text);
    for (const StyleRun &run : runs) {
        if (!isEmphasis(run.kind))
            continue;
        const Range r = run.range;
        // A selection equal to the whole content is left to the last cases, which remove or add
        // markers around it without a split.
        if (r.location > loc || loc + len > r.end() || (r.location == loc && r.length == len))
            continue;
        const int w = markerWidth(run.kind);
        // The asterisks the selection keeps: bold italic loses n of its three, a span of the
        // toggled style drops to none, and a span of the other style gains this one, making three.
        const int x = run.kind == RunKind::boldItalic ? 3 - n : (w == n ? 0 : 3);
        const Wrapped before = wrapLine(text.mid(r.location, loc - r.location), w);
        const Wrapped middle = wrapLine(text.mid(loc, len), x);
        const Wrapped after = wrapLine(text.mid(loc + len, r.end() - loc - len), w);
        QString out = text;
        // The old markers are replaced along with the content. Toggling bold on "b" in "**abc**"
        // joins "**a**", "b" and "**c**", and the new selection is {5, 1}. A side with no text
        // adds no empty pair.
        out.replace(r.location - w, r.length + 2 * w, before.text + middle.text + after.text);
        return {out, {r.location - w + before.text.size() + middle.content.location, middle.content.length}};
    }

    // The selection holds its own markers.
    if (len > 2 * n) {
        // The smaller count of the two ends decides, since a marker must be present at both. With
        // "**ab**" wholly selected and n = 2, k is 2 and "ab" remains. The length test above
        // ensures that something is left between the markers.
        const int k = std::min<int>(std::min<qsizetype>(starsFrom(text, loc), len), starsBefore(text, loc + len));
        if (carries(k, n)) {
            QString out = text;
            out.replace(loc, len, text.mid(loc + n, len - 2 * n));
            return {out, {loc, len - 2 * n}};
        }
    }

    // Markers right around the selection.
    QString out = text;
    if (carries(std::min(starsBefore(text, loc), starsFrom(text, loc + len)), n)) {
        // The far end is changed first, here and in the insertion below, so that loc still points
        // at the right place for the near end. Bold taken from "***ab***" leaves "*ab*".
        out.remove(loc + len, n);
        out.remove(loc - n, n);
        return {out, {loc - n, len}};
    }
    out.insert(loc + len, m);
    out.insert(loc, m);
    return {out, {loc + n, len}};
}

// Removes the bullets when every line with content has one, otherwise adds them where they are
// missing, so a mixed block becomes a full list first.
Edit toggleList(const QString &text, Range selection)
{
    selection = clamped(text, selection);
    const Range block = lineRangeOf(text, selection);
    const qsizetype b = block.location;
    const QString blockText = text.mid(b, block.length);
    const bool endsWithLineFeed = blockText.endsWith(u'\n');

    QStringList lines = blockText.split(u'\n');
    // Splitting "a\n" yields "a" and an empty piece that is no line of the block; the line feed is
    // put back after the join.
    if (endsWithLineFeed)
        lines.removeLast();

    QList<LineInfo> infos;
    for (const QString &line : lines)
        infos.append(bulletPrefix(line));
    // Blank lines are passed over beside lines with content, but a block of blank lines alone gets
    // bullets, so a list can be started on an empty line.
    const bool hasContent = std::any_of(infos.cbegin(), infos.cend(), [](const LineInfo &i) { return !i.isBlank; });
    const bool allBulleted = hasContent && std::all_of(infos.cbegin(), infos.cend(), [](const LineInfo &i) {
                                 return i.isBulleted || i.isBlank;
                             });

    // The caret c and the line start k are both offsets in the old block, whatever has been
    // inserted or removed in earlier lines.
    const qsizetype c = selection.location - b;
    qsizetype newLoc = selection.location;
    qsizetype k = 0;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QString &line = lines[index];
        const LineInfo &info = infos.at(index);
        const qsizetype originalLength = line.size();
        bool inserted = false;
        bool removed = false;
        if (allBulleted) {
            if (info.isBulleted) {
                line.remove(info.wsLength, 2);
                removed = true;
            }
        } else if (!(info.isBlank && hasContent) && !info.isBulleted) {
            line.insert(info.wsLength, QStringLiteral("- "));
            inserted = true;
        }

        if (selection.length == 0 && k <= c && c <= k + originalLength) {
            const qsizetype l = k + info.wsLength;
            if (inserted && c >= l)
                newLoc += 2;
            // In "- ab" a caret at 3 moves to 1, and one at 1, inside the marker, moves to 0. A
            // caret in the indentation stays.
            if (removed) {
                if (c >= l + 2)
                    newLoc -= 2;
                else if (c > l)
                    newLoc -= c - l; // the caret was inside the marker: it lands where the marker began
            }
        }
        // The length before the change, plus one for the line feed.
        k += originalLength + 1;
    }

    QString newBlock = lines.join(u'\n');
    if (endsWithLineFeed)
        newBlock += u'\n';
    QString out = text;
    out.replace(b, block.length, newBlock);
    if (selection.length == 0)
        return {out, {newLoc, 0}};
    // The final line feed stays outside the selection, so toggling again works on the same lines.
    return {out, {b, newBlock.size() - (endsWithLineFeed ? 1 : 0)}};
}

// Returns no edit when the caret is not in the text of a list item. Later numbers are not
// adjusted: only the new item's marker is worked out.
std::optional<Edit> listContinuation(const QString &text, Range selection)
{
    if (selection.length != 0)
        return std::nullopt;
    selection = clamped(text, selection);
    const qsizetype loc = selection.location;
    const Range line = lineRangeOf(text, {loc, 0});
    const qsizetype start = line.location;
    qsizetype end = line.end();
    if (end > start && text.at(end - 1) == u'\n')
        --end;

    qsizetype i = start;
    while (i < end && isSpaceOrTab(text.at(i)))
        ++i;

    QString marker;
    qsizetype contentStart = 0;
    if (i + 1 < end && (text.at(i) == u'-' || text.at(i) == u'*') && text.at(i + 1) == u' ') {
        marker = text.mid(i, 2);
        contentStart = i + 2;
    } else {
        // Only ASCII digits number an item; the number must survive the increment.
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        qint64 number = 0;
        qsizetype j = i;
        for (; j < end && text.at(j) >= u'0' && text.at(j) <= u'9'; ++j) {
            const int digit = text.at(j).unicode() - u'0';
            // Tested before the multiplication, which could otherwise overflow; the largest value
            // itself is refused below because it can't be incremented.
            if (number > (max - digit) / 10)
                return std::nullopt;
            number = number * 10 + digit;
        }
        if (j == i || j + 1 >= end || text.at(j) != u'.' || text.at(j + 1) != u' ' || number == max)
            return std::nullopt;
        // Leading zeros are lost in the conversion: "007. " is followed by "8. ".
        marker = QString::number(number + 1) + QStringLiteral(". ");
        contentStart = j + 2;
    }

    // With the caret in the indentation or the marker, a new item would split the marker itself.
    if (loc < contentStart)
        return std::nullopt;

    // No-break spaces belong to this category, so an item holding only those counts as empty.
    auto isHorizontalSpace = [](QChar ch) { return ch == u'\t' || ch.category() == QChar::Separator_Space; };
    qsizetype contentBegin = contentStart;
    qsizetype contentEnd = end;
    while (contentBegin < contentEnd && isHorizontalSpace(text.at(contentBegin)))
        ++contentBegin;
    while (contentEnd > contentBegin && isHorizontalSpace(text.at(contentEnd - 1)))
        --contentEnd;

    QString out = text;
    if (contentBegin == contentEnd) {
        // Return on an empty item ends the list instead of adding another empty item.
        out.remove(start, end - start);
        // The line's own break stays: "- a\n- " with the caret at 6 becomes "- a\n" with the caret
        // at 4.
        return Edit{out, {start, 0}};
    }
    // Repeats the indentation: "  3. ab" with the caret at 7 gains "\n  4. " and the caret goes to
    // 13. Text after the caret moves into the new item.
    const QString inserted = u'\n' + text.mid(start, i - start) + marker;
    out.insert(loc, inserted);
    return Edit{out, {loc + inserted.size(), 0}};
}

} // namespace quillane::MarkdownEditing
