#include "VellumcraftUI/WrappedTextHeight.h"

#include "Vellumcraft/NoteFieldRules.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quillane {

namespace {

// A space or tab ends a word: the view may wrap after it, and it may hang past the line's end. A
// no-break space joins the words around it.
bool isWordSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Where the view puts tab stops when told nothing else.
constexpr double tabStop = 80.0;

} // namespace

WrappedTextHeight::WrappedTextHeight(const QFont &font, double width, double lineStep, double paragraphGap)
    : m_font(font), m_width(std::max(width, 1.0)), m_lineStep(lineStep), m_paragraphGap(paragraphGap)
{
}

double WrappedTextHeight::advance(QChar c) const
{
    if (m_advances.empty())
        m_advances.assign(0x10000, -1.0f);
    float &known = m_advances[c.unicode()];
    if (known < 0) {
        const QFontMetricsF metrics(m_font);
        if (c.isSurrogate())
            known = float(metrics.maxWidth()); // half a character from another plane: the widest
        else if (c == u'\t')
            known = float(tabStop);
        else
            known = float(std::max(0.0, metrics.horizontalAdvance(c)));
    }
    return known;
}

double WrappedTextHeight::of(QStringView text) const
{
    double height = 0;
    qsizetype lines = 1;
    double used = 0; // of the current line
    // Puts a piece that has no break opportunity inside it on the lines: on the current line if
    // it fits there, else whole on the next, else cut anywhere, each line taking what fits.
    const auto place = [&](qsizetype from, qsizetype to, double width) {
        if (from == to || used + width <= m_width) {
            used += width;
            return;
        }
        if (used > 0) {
            ++lines;
            used = 0;
        }
        if (width <= m_width) {
            used = width;
            return;
        }
        for (qsizetype i = from; i < to; ++i) {
            const double a = advance(text[i]);
            if (used > 0 && used + a > m_width) {
                ++lines;
                used = 0;
            }
            used += a;
        }
    };
    // The view breaks a line only where the rules of line breaking allow, which for an
    // identifier or a base64 block can be after a slash or before a plus: so does this.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text.data(), text.size());
    qsizetype start = 0;
    for (qsizetype end = breaks.toNextBoundary(); end != -1; end = breaks.toNextBoundary()) {
        if (end <= start)
            continue;
        // A piece ends with the spaces after it and the line break that ends its paragraph.
        qsizetype from = start;
        double width = 0;
        for (qsizetype i = start; i < end; ++i) {
            const QChar c = text[i];
            if (NoteFieldRules::isBodyLineBreak(c)) {
                place(from, i, width);
                height += ofLines(lines);
                lines = 1;
                used = 0;
                from = i + 1;
                width = 0;
            } else if (isWordSpace(c)) {
                place(from, i, width);
                used += advance(c);
                from = i + 1;
                width = 0;
            } else {
                width += advance(c);
            }
        }
        place(from, end, width);
        start = end;
    }
    // The last paragraph, which no line break ends (an empty one after a final line break).
    return height + ofLines(lines);
}

} // namespace quillane
