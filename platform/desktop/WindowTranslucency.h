#pragma once

namespace quillane {

// Whether see-through window backgrounds show as such: on X11 only while a compositing manager
// runs; without one they show black. Main thread.
class WindowTranslucency
{
public:
    static bool isAvailable();
};

} // namespace quillane
