#pragma once

#include <QString>

namespace quillane {

// How tall the note body's text is when laid out as the editor shows it: 13-pixel system font,
// line height 1.15, 6 pixels after each paragraph, 456 pixels wide. The panel asks for its height
// from this; tests give the panel a measurer of their own.
namespace BodyTextMeasurer {

inline constexpr double layoutWidth = 456.0;

// Needs a GUI application (fonts). Heights beyond `enough` are not told apart: a long body is
// measured by its beginning once that alone is taller, so a pasted 50,000-character body costs
// no more than a page.
double measure(const QString &bodyText, double enough = 1e9);

} // namespace BodyTextMeasurer
} // namespace quillane
