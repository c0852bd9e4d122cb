/*
 * Wraps one widget in a rounded frame and rebuilds its style sheet whenever the focused or invalid
 * flag flips.
 */
#include "app/panel/PanelFieldFrame.h"

#include <QHBoxLayout>

namespace quillane {

PanelFieldFrame::PanelFieldFrame(QWidget *content, int cornerRadius, QWidget *parent)
    : QFrame(parent)
    , m_radius(cornerRadius)
{
    setObjectName(QStringLiteral("panelFieldFrame"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    restyle();
}

void PanelFieldFrame::setFocusedLook(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    restyle();
}

void PanelFieldFrame::setInvalidLook(bool invalid)
{
    if (m_invalid == invalid)
        return;
    m_invalid = invalid;
    restyle();
}

void PanelFieldFrame::restyle()
{
    // Invalid is tested first, so a field that is both shows red; clearing only the invalid flag
    // brings the highlight border back.
    const QString border = m_invalid ? QStringLiteral("2px solid #d70015")
                           : m_focused ? QStringLiteral("2px solid palette(highlight)")
                                       : QStringLiteral("1px solid palette(mid)");
    // The id selector matches the constructor's object name and keeps the border off the content
    // widget.
    setStyleSheet(QStringLiteral("#panelFieldFrame { border: %1; border-radius: %2px; background: palette(base); }")
                      .arg(border)
                      .arg(m_radius));
}

} // namespace quillane
