#pragma once

#include <QLabel>

namespace quillane {

// A one-line label that fits its text to the width the layout gives it, cutting in the middle
// (or at the head, for a text whose end matters most), and draws it left to right with the
// directional isolates it is given (right-to-left text keeps its own direction inside them).
// text() stays the whole plain text, for tooltips, the screen reader and tests.
class MiddleElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MiddleElidedLabel(QWidget *parent = nullptr);

    // The text and how it is drawn: `shown` is `text` with isolates around its parts.
    void setTexts(const QString &text, const QString &shown);
    QString shownText() const { return m_shown; }
    // Qt::ElideMiddle (the default) or Qt::ElideLeft, which keeps the end whole.
    void setElideMode(Qt::TextElideMode mode);
    // What is drawn at the present width.
    QString elidedText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_shown;
    Qt::TextElideMode m_mode = Qt::ElideMiddle;
};

} // namespace quillane
