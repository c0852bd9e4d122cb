#pragma once

#include <functional>

class QWidget;

namespace quillane {

// Animates a window's opacity. A new fade of the same window replaces the one running, whose
// completion then never comes.
class WindowFader
{
public:
    virtual ~WindowFader() = default;
    virtual void fade(QWidget *window, double toOpacity, int durationMs, std::function<void()> done) = 0;

    // QPropertyAnimation on the window opacity.
    static WindowFader &system();
};

} // namespace quillane
