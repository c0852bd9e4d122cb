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
// inside that screen's visible frame (left and bottom limits win when it is too small). Without
// one: centred across the fallback screen, lower edge 80 below the top of its visible frame, but
// never above its top margin. None when there is no screen at all (the toast stays where it was).
std::optional<QPoint> origin(const std::optional<QRect> &anchor, const QList<Screen> &screens,
                             const std::optional<QRect> &fallbackVisibleFrame, int height);

} // namespace ToastPlacement
} // namespace quillane
