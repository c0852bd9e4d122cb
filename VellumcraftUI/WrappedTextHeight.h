#pragma once

#include <QFont>
#include <QStringView>

#include <vector>

namespace quillane {

// How tall a plain text would be laid out in a text view, reckoned from its characters' advances
// without laying it out: each paragraph of the text is wrapped where line breaking allows, and a
// piece wider than the view is cut anywhere, as the view wraps; then each wrapped line takes the
// line step and each paragraph the gap after it. Reckoning costs the line-breaking pass and a few
// operations a character, where laying out costs shaping and a line object for each wrapped line.
// Shaping (kerning, ligatures, bold runs) may make a line a little narrower or wider than the sum
// of its characters' advances: a caller leaves room for that.
class WrappedTextHeight
{
public:
    // `width` is what a line may hold, in pixels; `lineStep` how far a wrapped line moves the next
    // one down; `paragraphGap` what each paragraph adds below its lines.
    WrappedTextHeight(const QFont &font, double width, double lineStep, double paragraphGap);

    // The height of the text's paragraphs, split where NoteFieldRules::isBodyLineBreak says a line
    // ends; an empty text is one empty paragraph.
    double of(QStringView text) const;
    // The height of a paragraph of that many wrapped lines.
    double ofLines(qsizetype lines) const { return double(lines) * m_lineStep + m_paragraphGap; }

private:
    double advance(QChar c) const;

    QFont m_font;
    double m_width;
    double m_lineStep;
    double m_paragraphGap;
    // Each UTF-16 unit's advance, measured the first time it is met (negative: not yet).
    mutable std::vector<float> m_advances;
};

} // namespace quillane
