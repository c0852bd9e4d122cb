#pragma once

#include <QFrame>

namespace quillane {

// The rounded frame around one of the panel's fields, drawn focused or invalid. Stands in for
// the shared field chrome until that is wired in through the same two calls.
class PanelFieldFrame : public QFrame
{
    Q_OBJECT

public:
    PanelFieldFrame(QWidget *content, int cornerRadius, QWidget *parent = nullptr);

    void setFocusedLook(bool focused);
    void setInvalidLook(bool invalid);
    bool hasInvalidLook() const { return m_invalid; }

private:
    void restyle();

    int m_radius;
    bool m_focused = false;
    bool m_invalid = false;
};

} // namespace quillane
