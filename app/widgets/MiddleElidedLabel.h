#pragma once

#include <QLabel>

namespace quillane {

// A one-line label that fits its text to the width the layout gives it, cutting in the middle,
// and draws it left to right with the directional isolates it is given (right-to-left text keeps
// its own direction inside them). text() stays the whole plain text, for tooltips, the screen
// reader and tests.
class MiddleElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MiddleElidedLabel(QWidget *parent = nullptr);

    // The text and how it is drawn: `shown` is `text` with isolates around its parts.
    void setTexts(const QString &text, const QString &shown);
    QString shownText() const { return m_shown; }
    // What is drawn at the present width.
    QString elidedText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_shown;
};

} // namespace quillane
