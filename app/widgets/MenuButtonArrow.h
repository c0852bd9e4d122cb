#pragma once

class QToolButton;

namespace quillane {

// A tool button that opens its menu at once: the style draws the menu's arrow in the button's corner,
// over the end of the label, and leaves no room for it. This gives the arrow a column of its own
// beside the label.
class MenuButtonArrow
{
public:
    MenuButtonArrow() = delete;
    static void giveColumn(QToolButton *button);
};

} // namespace quillane
