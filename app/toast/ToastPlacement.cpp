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
            const int anchorRight = anchor->x() + anchor->width();
            const int x = std::max(v.x() + margin, std::min(v.x() + v.width() - width - margin, anchorRight - width));
            const int y = std::min(v.y() + v.height() - h - margin,
                                   std::max(v.y() + margin, anchor->y() - aboveAnchor - h));
            return QPoint(x, y);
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
