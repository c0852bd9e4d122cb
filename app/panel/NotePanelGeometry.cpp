#include "app/panel/NotePanelGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillane::NotePanelGeometry {

RememberedSize readRememberedSize(double width, double height)
{
    // Comparisons with NaN are false, so a stored NaN is neither valid nor removed.
    if (!(width >= minimumWidth && height >= minimumHeight))
        return {};
    if (!(width <= maximumWidth))
        return {std::nullopt, true};
    // Heights have no upper bound of their own; an absurd one is cut to the screen later, but it
    // must first fit an int.
    const double h = std::min(height, 1.0e6);
    return {QSize(int(std::lround(width)), int(std::lround(h))), false};
}

QSize cutToScreen(const QSize &size, const QRect &visibleFrame)
{
    return QSize(std::min(size.width(), visibleFrame.width() - rememberedSizeInset),
                 std::min(size.height(), visibleFrame.height() - rememberedSizeInset));
}

QPoint positionNearPointer(const QSize &size, const QPoint &pointer, const QRect &v)
{
    const int w = size.width();
    const int h = size.height();
    const int x = std::max(v.x() + screenMargin, std::min(v.x() + v.width() - w - screenMargin, pointer.x() - w / 2));
    const int y = std::min(v.y() + v.height() - h - screenMargin,
                           std::max(v.y() + screenMargin, pointer.y() + belowPointer));
    return QPoint(x, y);
}

QRect growToFit(const QRect &frame, int newHeight, const std::optional<QRect> &visibleFrame)
{
    int y = frame.y();
    if (visibleFrame) {
        const int lowest = visibleFrame->y() + visibleFrame->height() - screenMargin - newHeight;
        y = std::min(y, lowest);
    }
    return QRect(frame.x(), y, frame.width(), newHeight);
}

QRect resetFrame(const QRect &frame)
{
    const int x = frame.x() + (frame.width() - resetWidth) / 2;
    return QRect(x, frame.y(), resetWidth, frame.height());
}

bool isNoOpResize(const QSize &start, const QSize &end)
{
    return std::abs(start.width() - end.width()) < 1 && std::abs(start.height() - end.height()) < 1;
}

std::optional<int> screenContaining(const QPoint &point, const QList<QRect> &screens)
{
    for (int i = 0; i < screens.size(); ++i) {
        if (screens[i].contains(point))
            return i;
    }
    return std::nullopt;
}

QRect keepOnVisibleScreen(const QRect &frame, const QList<QRect> &visibleFrames, const QRect &v)
{
    for (const QRect &visible : visibleFrames) {
        // Enough of the panel to grab and drag back must show; a sliver along an edge doesn't count.
        const QRect overlap = visible.intersected(frame);
        if (overlap.width() >= 40 && overlap.height() >= 40)
            return frame;
    }
    const QSize size(std::max(minimumWidth, std::min(frame.width(), v.width() - rememberedSizeInset)),
                     std::max(minimumHeight, std::min(frame.height(), v.height() - rememberedSizeInset)));
    const int x = std::max(v.x() + screenMargin, std::min(v.x() + v.width() - size.width() - screenMargin, frame.x()));
    const int y = std::max(v.y() + screenMargin,
                           std::min(v.y() + v.height() - size.height() - screenMargin, frame.y()));
    return QRect(QPoint(x, y), size);
}

} // namespace quillane::NotePanelGeometry
