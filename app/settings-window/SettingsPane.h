#pragma once

#include <QWidget>

namespace quillane {

// A pane of the settings window. The window builds a pane afresh each time its section is chosen
// and tells it when it comes on screen and goes off it; polling and recording live only between
// the two.
class SettingsPane : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Idempotent: a second call without a disappearance in between does nothing.
    void appear();
    void disappear();
    bool isOnScreen() const { return m_onScreen; }

protected:
    virtual void paneAppeared() {}
    virtual void paneDisappeared() {}

private:
    bool m_onScreen = false;
};

} // namespace quillane
