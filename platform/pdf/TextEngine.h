#pragma once

#include "platform/core/AttributedText.h"

#include <QString>

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

namespace quillane::pdf {

// Fonts and text measuring for one document: one pango context at 72 dpi with hinting and glyph
// position rounding off, so a point is a point and the widths measured are the widths drawn. The
// faces come from fontconfig: the desktop's user-interface font ("system-ui") and "monospace".
// Not thread-safe; make one per document on the thread that draws it.
class TextEngine
{
public:
    TextEngine();
    ~TextEngine();
    TextEngine(const TextEngine &) = delete;
    TextEngine &operator=(const TextEngine &) = delete;

    // Distance from the top of a line to its baseline, in points.
    double ascender(const Font &font) const;
    // Width of the text set on one line, in points.
    double width(const QString &text, const Font &font) const;

    // Control characters other than tab and line breaks, format characters with no work to do in
    // the text, and noncharacters: pango would draw each as a box with its hex code, so they are
    // neither measured nor drawn.
    static bool hasNoVisibleForm(char32_t c);
    // The character pango is given for `c`: U+0085 becomes U+2028 (a line break, as U+2028 and
    // U+2029 are).
    static char32_t asPango(char32_t c);

    PangoContext *context() const { return m_context; }
    // Owned by the engine; valid for its lifetime.
    PangoFontDescription *fontDescription(const Font &font) const;

private:
    PangoContext *m_context = nullptr;
    mutable QList<std::pair<Font, PangoFontDescription *>> m_fonts;
};

} // namespace quillane::pdf
