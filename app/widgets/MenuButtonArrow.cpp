/*
 * Replaces the button's own style sheet with one whose 18px right padding holds the arrow, clear
 * of the label.
 */
#include "app/widgets/MenuButtonArrow.h"

#include <QToolButton>

namespace quillane {

void MenuButtonArrow::giveColumn(QToolButton *button)
{
    button->setStyleSheet(QStringLiteral(
        "QToolButton { padding: 2px 18px 2px 6px; }"
        "QToolButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: center right; right: 4px; }"));
}

} // namespace quillane
