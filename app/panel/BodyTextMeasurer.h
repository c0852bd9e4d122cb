#pragma once

#include <QString>

namespace quillane {

// How tall the note body's text is when laid out as the editor shows it: 13-pixel system font,
// line height 1.15, 6 pixels after each paragraph, 456 pixels wide. The panel asks for its height
// from this; tests give the panel a measurer of their own.
namespace BodyTextMeasurer {

inline constexpr double layoutWidth = 456.0;

// Needs a GUI application (fonts).
double measure(const QString &bodyText);

} // namespace BodyTextMeasurer
} // namespace quillane
