#pragma once

#include "platform/core/AttributedText.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

typedef struct _cairo cairo_t;
typedef struct _PangoAttrList PangoAttrList;

namespace quillane::pdf {

class TextEngine;

// One laid-out line of a text.
struct LayoutLine
{
    qsizetype start = 0;  // first character the line shows
    qsizetype length = 0; // characters, the paragraph's line feed included on its last line
    double minY = 0;      // top of the line, line spacing included, y growing downward
    double maxY = 0;      // bottom of the line, its line spacing included
    double baseline = 0;
    double x = 0;            // left edge of the line's text within the column (indents, alignment)
    qsizetype paragraph = 0; // index of the paragraph (split at line feeds) the line belongs to
};

// A text laid out once in a single column, the lines spanning the full width with no inset.
// Pagination measures these lines and drawing draws these same lines, so what was measured is
// what lands on the page.
class TextLayout
{
public:
    // `width` is the column width in points; none lays every paragraph out on one line. The first
    // line's top lies at `top`, so that a long text laid out a stretch at a time gets the same
    // coordinates as laid out whole.
    TextLayout(const TextEngine &engine, AttributedText text, std::optional<double> width, double top = 0);
    ~TextLayout();
    TextLayout(const TextLayout &) = delete;
    TextLayout &operator=(const TextLayout &) = delete;

    const AttributedText &text() const { return m_text; }
    const QList<LayoutLine> &lines() const { return m_lines; }
    // From the top of the first line to the bottom of the last; 0 for an empty text.
    double height() const { return m_lines.isEmpty() ? 0 : m_lines.last().maxY - m_lines.first().minY; }
    // Width of the widest line, indents included.
    double usedWidth() const { return m_usedWidth; }
    // The characters a line shows, without its line feed.
    QString lineText(qsizetype line) const;

    // Draws lines [first, end) so that the top of line `first` lies at (x, y).
    void draw(cairo_t *cr, qsizetype first, qsizetype end, double x, double y) const;

private:
    struct Paragraph;
    struct LineGlyphs;
    AttributedText m_text;
    QList<LayoutLine> m_lines;
    std::vector<std::unique_ptr<Paragraph>> m_paragraphs;
    std::vector<LineGlyphs> m_glyphs;
    double m_usedWidth = 0;

    // `charAt` maps a byte of the paragraph's UTF-8 to the character of the text it starts.
    bool breakParagraph(const TextEngine &engine, Paragraph &para, const QByteArray &bytes,
                        const std::function<qsizetype(int)> &charAt, PangoAttrList *attrs, const Font &baseFont,
                        int indent, int width, std::optional<int> tabStop, double top, double lineSpacing);
    void finishParagraph(std::unique_ptr<Paragraph> para, qsizetype paraEnd, bool lastParagraph);
};

} // namespace quillane::pdf
