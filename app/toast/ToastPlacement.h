#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace quillane {

// Where a toast goes, over plain rectangles in global coordinates (origin top left, y grows
// downwards), so the rule needs no display.
namespace ToastPlacement {

inline constexpr int width = 340;
inline constexpr int margin = 10;
inline constexpr int aboveAnchor = 8;
// Without an anchor the toast's lower edge sits this far below the top of the visible frame.
inline constexpr int lowerEdgeBelowTop = 80;

struct Screen
{
    QRect frame;        // the whole screen
    QRect visibleFrame; // less panels and docks
};

// With an anchor on some screen: 8 above the anchor's top edge, right edges aligned, kept 10
// inside that screen's visible frame; where there is no room above, 8 below it, else 8 to its left
// or right, so that it never covers the anchor while the screen has room for both (on a screen too
// small for that, over it, the left and bottom limits winning). Without
// one: centred across the fallback screen, lower edge 80 below the top of its visible frame, but
// never above its top margin. None when there is no screen at all (the toast stays where it was).
std::optional<QPoint> origin(const std::optional<QRect> &anchor, const QList<Screen> &screens,
                             const std::optional<QRect> &fallbackVisibleFrame, int height);

} // namespace ToastPlacement
} // namespace quillane
