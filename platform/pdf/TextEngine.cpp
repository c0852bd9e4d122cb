/*
 * Turns fonts and characters into what pango works with, and measures text through one context
 * that is configured once in the constructor. Every measurement goes through the cache of font
 * descriptions, so a font is described to pango only the first time it is met. Two static
 * functions decide which characters reach pango and in what form; width() applies both before it
 * lays text out.
 */
#include "platform/pdf/TextEngine.h"

#include <pango/pangocairo.h>

namespace quillane::pdf {

namespace {

PangoWeight pangoWeight(FontWeight w)
{
    switch (w) {
    case FontWeight::light:
        return PANGO_WEIGHT_LIGHT;
    case FontWeight::regular:
        return PANGO_WEIGHT_NORMAL;
    case FontWeight::medium:
        return PANGO_WEIGHT_MEDIUM;
    case FontWeight::semibold:
        return PANGO_WEIGHT_SEMIBOLD;
    case FontWeight::bold:
        return PANGO_WEIGHT_BOLD;
    }
    // Reached only by a value outside the enumerators, which then gets the normal weight.
    return PANGO_WEIGHT_NORMAL;
}

} // namespace

TextEngine::TextEngine()
{
    // The default font map is per thread, so documents drawn on different threads never share it.
    PangoFontMap *map = pango_cairo_font_map_get_default();
    // This reference is the engine's own and is dropped in the destructor; the font map stays
    // pango's.
    m_context = pango_font_map_create_context(map);
    pango_cairo_context_set_resolution(m_context, 72.0);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(m_context, options);
    cairo_font_options_destroy(options);
    // With rounding on, ten glyphs of 5.4 points would each advance 5 and measure 50 instead of
    // 54.
    pango_context_set_round_glyph_positions(m_context, FALSE);
    pango_context_set_base_dir(m_context, PANGO_DIRECTION_LTR);
}

TextEngine::~TextEngine()
{
    // Pointers handed out by fontDescription() end here.
    for (auto &entry : m_fonts)
        pango_font_description_free(entry.second);
    g_object_unref(m_context);
}

PangoFontDescription *TextEngine::fontDescription(const Font &font) const
{
    // The list holds pointers, so a description stays where it is when a later font makes the list
    // grow.
    for (const auto &entry : m_fonts) {
        if (entry.first == font)
            return entry.second;
    }
    PangoFontDescription *desc = pango_font_description_new();
    pango_font_description_set_family(desc, font.family == FontFamily::monospaced ? "monospace" : "system-ui");
    pango_font_description_set_weight(desc, pangoWeight(font.weight));
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size is in pango units and is not scaled by the resolution: 12 points become 12
    // * 1024 = 12288.
    pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
    m_fonts.append({font, desc});
    return desc;
}

double TextEngine::ascender(const Font &font) const
{
    PangoFontMetrics *metrics = pango_context_get_metrics(m_context, fontDescription(font), nullptr);
    const double ascent = double(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    return ascent;
}

bool TextEngine::hasNoVisibleForm(char32_t c)
{
    if (c < 0x20)
        return c != '\t' && c != '\n' && c != '\r';
    // U+0085 is kept because asPango() turns it into a line break.
    if (c >= 0x7F && c <= 0x9F)
        return c != 0x85;
    // The mask finds the last two code points of every plane: 0x1FFFF & 0xFFFE is 0xFFFE.
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE)
        return true;
    if (QChar::category(c) != QChar::Other_Format)
        return false;
    // Format characters that join, separate, break or set the direction of the text around them
    // do their work in pango, which draws nothing for them; any other would be drawn as a box.
    const bool doesWork = c == 0x00AD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F)
                          || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064)
                          || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF || c == 0xE0001
                          || (c >= 0xE0020 && c <= 0xE007F);
    return !doesWork;
}

char32_t TextEngine::asPango(char32_t c)
{
    // Pango breaks a line at U+2028 and U+2029 but draws U+0085 (next line) as a box.
    return c == 0x85 ? 0x2028 : c;
}

double TextEngine::width(const QString &text, const Font &font) const
{
    PangoLayout *layout = pango_layout_new(m_context);
    pango_layout_set_font_description(layout, fontDescription(font));
    QString visible;
    visible.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        // Outside a pair the character fits in 16 bits, so the cast loses nothing.
        if (!hasNoVisibleForm(c))
            visible += pair ? text.mid(i, 2) : QString(QChar(char16_t(asPango(c))));
        i += pair ? 1 : 0;
    }
    const QByteArray utf8 = visible.toUtf8();
    pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
    PangoRectangle logical;
    // No width is set, so nothing wraps; text holding line breaks gives the width of its widest
    // line. The logical extents count advances, spaces included, where ink extents would not.
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return double(logical.width) / PANGO_SCALE;
}

} // namespace quillane::pdf
