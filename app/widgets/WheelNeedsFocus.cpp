#include "app/widgets/WheelNeedsFocus.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace quillane {

namespace {

// A scroll bar is a slider too, but it holds no value of the user's: it is how every scroll area,
// text body and list turns the wheel into scrolling, and it never takes the focus.
bool takesValueFromWheel(const QWidget *widget)
{
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || (qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget));
}

} // namespace

WheelNeedsFocus::WheelNeedsFocus(QWidget &window) : QObject(&window), m_window(&window)
{
    // Watches the application: fields added to the window later are covered as they come.
    qApp->installEventFilter(this);
    for (QWidget *widget : window.findChildren<QWidget *>())
        if (takesValueFromWheel(widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
}

bool WheelNeedsFocus::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Wheel && type != QEvent::Polish) || !watched->isWidgetType() || !m_window)
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (!takesValueFromWheel(widget) || widget->window() != m_window)
        return false;
    if (type == QEvent::Polish) {
        // The application gives a wheel-focus widget the focus before the widget sees the wheel.
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (widget->hasFocus())
        return false;
    // Unclaimed, the wheel goes on to the widget's parent (a scrolling pane, say).
    event->ignore();
    return true;
}

} // namespace quillane
