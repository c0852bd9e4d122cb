#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace quillane {

// A rounded panel of the guide: a fill and an outline taken from the palette, the outline in the
// text colour at 25 % or, with increased contrast, at full strength.
class OnboardingBox : public QWidget
{
    Q_OBJECT

public:
    struct Paint
    {
        QPalette::ColorRole role = QPalette::NoRole; // NoRole: nothing drawn
        double opacity = 1.0;
        double width = 1.0; // outlines only
    };

    explicit OnboardingBox(int radius, QWidget *parent = nullptr);

    void setFill(Paint fill);
    void setBorder(Paint border);
    // The usual outline: the text colour at 25 %, at full opacity when `increasedContrast`.
    void setContrastBorder(bool increasedContrast, double width = 1.0);
    Paint fill() const { return m_fill; }
    Paint border() const { return m_border; }
    // Children are cut to the rounded shape (a still picture whose bands reach its edges).
    void setClipsChildren(bool clips);
    // The colour an outline or fill is drawn in.
    QColor colorOf(const Paint &paint) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_radius;
    Paint m_fill;
    Paint m_border;
    bool m_clipsChildren = false;
};

} // namespace quillane
