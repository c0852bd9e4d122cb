#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace quillane {

// The note panel's size and placement rules, over plain rectangles in global screen
// coordinates (origin top left, y grows downwards), so that they need no window or display.
namespace NotePanelGeometry {

inline constexpr int defaultWidth = 520;
inline constexpr int defaultHeight = 380;
inline constexpr int minimumWidth = 520;
inline constexpr int minimumHeight = 380;
inline constexpr int maximumWidth = 760;
inline constexpr int screenMargin = 10;
inline constexpr int belowPointer = 20;
// A remembered size is cut to the visible frame less this, in each dimension.
inline constexpr int rememberedSizeInset = 20;
inline constexpr int resetWidth = 520;

// What the two stored numbers mean.
struct RememberedSize
{
    std::optional<QSize> size; // a size to open at
    bool removeKeys = false;   // the stored pair is out of bounds and must go

    friend bool operator==(const RememberedSize &, const RememberedSize &) = default;
};

// Width and height as read from the store (a missing key or a value of the wrong kind reads as
// 0). Valid from 520 by 380 up to a width of 760; a width over 760 with an otherwise acceptable
// size removes both keys; anything else (too small, not a number) is ignored and left alone.
RememberedSize readRememberedSize(double width, double height);

// The remembered size cut to the visible frame less 20 in each dimension.
QSize cutToScreen(const QSize &size, const QRect &visibleFrame);

// The origin that centres the panel under the pointer with its top 20 below it, kept 10 inside
// the visible frame; when the room is too small the left and bottom margins win.
QPoint positionNearPointer(const QSize &size, const QPoint &pointer, const QRect &visibleFrame);

// The frame for a new height with the top edge kept; a panel that would reach below the visible
// frame's bottom margin grows upwards instead.
QRect growToFit(const QRect &frame, int newHeight, const std::optional<QRect> &visibleFrame);

// Back to the reset width about the same horizontal centre; height and top stay.
QRect resetFrame(const QRect &frame);

// A live resize that moved each side by less than a point changed nothing.
bool isNoOpResize(const QSize &start, const QSize &end);

// The screen (index into `screens`) whose frame contains the point, else none.
std::optional<int> screenContaining(const QPoint &point, const QList<QRect> &screens);

// After the screens changed: the frame unchanged when it still overlaps a visible frame, else
// moved (and cut to fit) inside `fallbackVisible` with the screen margin.
QRect keepOnVisibleScreen(const QRect &frame, const QList<QRect> &visibleFrames, const QRect &fallbackVisible);

} // namespace NotePanelGeometry
} // namespace quillane
