/*
 * Works out where a toast's top left corner goes by plain integer arithmetic, with no state kept
 * between calls. The first screen whose frame overlaps the anchor decides alone: its spots are
 * tried in a fixed order and the first that fits is returned. An anchor that touches no screen is
 * handled as if there were none.
 */
#include "app/toast/ToastPlacement.h"

#include <algorithm>

namespace quillane::ToastPlacement {

std::optional<QPoint> origin(const std::optional<QRect> &anchor, const QList<Screen> &screens,
                             const std::optional<QRect> &fallbackVisibleFrame, int h)
{
    if (anchor) {
        for (const Screen &screen : screens) {
            if (!screen.frame.intersects(*anchor))
                continue;
            const QRect &v = screen.visibleFrame;
            const int top = v.y() + margin;
            // Far edges are origin plus size, since QRect's own bottom() and right() lie one pixel
            // short of that.
            const int bottom = v.y() + v.height() - margin;
            const int left = v.x() + margin;
            const int right = v.x() + v.width() - margin;
            const int anchorRight = anchor->x() + anchor->width();
            const int anchorBottom = anchor->y() + anchor->height();
            // With left 10, right 990 and an anchor ending at 900, x is 560; an anchor ending at
            // 200 would give -140, so the left limit of 10 applies.
            const int x = std::max(left, std::min(right - width, anchorRight - width));
            // The toast speaks of the panel: it never covers it while the screen has room beside it.
            if (anchor->y() - aboveAnchor - h >= top)
                return QPoint(x, anchor->y() - aboveAnchor - h);
            if (anchorBottom + aboveAnchor + h <= bottom)
                return QPoint(x, anchorBottom + aboveAnchor);
            // The maximum is taken last, so a toast taller than the space keeps its top edge in
            // view.
            const int besideY = std::max(top, std::min(bottom - h, anchor->y()));
            if (anchor->x() - aboveAnchor - width >= left)
                return QPoint(anchor->x() - aboveAnchor - width, besideY);
            if (anchorRight + aboveAnchor + width <= right)
                return QPoint(anchorRight + aboveAnchor, besideY);
            // Nothing fitted, so the toast overlaps the anchor; here the minimum comes last and
            // the bottom limit wins.
            return QPoint(x, std::min(bottom - h, std::max(top, anchor->y() - aboveAnchor - h)));
        }
    }
    if (!fallbackVisibleFrame)
        return std::nullopt;
    const QRect &v = *fallbackVisibleFrame;
    // A tall toast would otherwise start above the screen's top and lose its first lines.
    const int y = std::max(v.y() + margin, v.y() + lowerEdgeBelowTop - h);
    return QPoint(v.x() + v.width() / 2 - width / 2, y);
}

} // namespace quillane::ToastPlacement
