#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QVariantAnimation;

namespace quillane {

class OnboardingView;

// One dot per page, the current one drawn long in the accent colour; clicking a dot moves there.
// The dots slide with a spring unless the desktop asks for less motion. One accessible group,
// "Page navigation", with a button per page.
class OnboardingPageDots : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingPageDots(OnboardingView &view, QWidget *parent = nullptr);

    QAbstractButton *dot(int index) const { return m_dots.value(index); }
    // The drawn width of a dot now (20 for the current page once settled, else 8).
    double dotWidth(int index) const;
    // The opacity of the dots of the other pages.
    double inactiveOpacity() const;

private:
    void pageChanged(int page);
    void updateAccessibility();

    QPointer<OnboardingView> m_view;
    QList<QAbstractButton *> m_dots;
    int m_previousPage = 0;
    int m_shownPage = 0;
    double m_progress = 1.0; // from the previous page's dot (0) to the current one's (1)
    QPointer<QVariantAnimation> m_animation;
};

} // namespace quillane
