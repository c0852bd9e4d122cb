#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace quillane {

// Keeps the mouse wheel from changing a value by accident: in the window it watches, combo boxes,
// spin boxes (date fields too) and sliders take the wheel only while they have the keyboard focus;
// scroll bars, and so every scroll area, text body and list, take it as they always do.
// Otherwise the wheel goes on to what holds them, so scrolling a pane over its fields scrolls the
// pane. The wheel no longer gives them the focus either. Lives as a child of the window.
class WheelNeedsFocus : public QObject
{
    Q_OBJECT

public:
    explicit WheelNeedsFocus(QWidget &window);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace quillane
