#pragma once

#include <QColor>
#include <QPixmap>

class QPalette;

namespace quillane {

// The coloured status symbols of toasts and status lines, drawn here so that they look the same
// whatever icon theme the desktop has.
namespace StatusSymbol {

enum class Kind {
    ok,      // a check mark in a green disc
    warning, // an exclamation mark in an orange triangle
    error,   // a cross in a red octagon
    neutral, // a dashed circle in the secondary text colour
};

QColor color(Kind kind, const QPalette &palette);
// A square symbol of the given logical size for a screen of the given pixel ratio.
QPixmap pixmap(Kind kind, int size, const QPalette &palette, qreal devicePixelRatio = 1.0);

} // namespace StatusSymbol
} // namespace quillane
