#pragma once

#include "Vellumcraft/MatterContext.h"

#include <QRect>

#include <optional>

namespace quillane {

// What the window controller hands back to the opener with a save's result, so that the toast
// can name the matter and sit next to where the panel was.
struct SaveFeedback
{
    std::optional<MatterContext> context; // absent only when the panel had no session
    std::optional<QRect> panelFrame;      // the panel window's frame on screen, when there is a window
};

} // namespace quillane
