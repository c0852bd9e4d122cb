/*
 * Draws a row of buttons, one per page, whose widths come from a single shared progress value.
 * When the view changes page, the row notes the old and the new page, sets the progress to 0 and
 * lets a spring curve carry it to 1. Every tick repaints the dots, and a dot asks the row for its
 * width while it paints, so no dot holds animation state of its own. A click only asks the view to
 * move; the repaint follows from the view's signal.
 */
#include "app/onboarding/OnboardingPageDots.h"

#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/SpringCurve.h"

#include <QAbstractButton>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

namespace quillane {

namespace {

// A dot with a tap area of 24 by 44 around its capsule.
class PageDot final : public QAbstractButton
{
public:
    PageDot(const OnboardingPageDots &dots, int index, QWidget *parent)
        : QAbstractButton(parent), m_dots(dots), m_index(index)
    {
        setFixedSize(24, 44);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Width also drives the colour: 8 is the resting grey, 20 the full accent, and 14 gives
        // (14 - 8) / 12 = 0.5, an even mix.
        const double width = m_dots.dotWidth(m_index);
        // The spring overshoots its width a little; the colour stops at the accent.
        const double active = std::clamp((width - 8.0) / 12.0, 0.0, 1.0);
        QColor inactive = palette().color(QPalette::WindowText);
        inactive.setAlphaF(float(m_dots.inactiveOpacity()));
        const QColor accent = palette().color(QPalette::Highlight);
        const QColor color = QColor::fromRgbF(float(inactive.redF() + (accent.redF() - inactive.redF()) * active),
                                              float(inactive.greenF() + (accent.greenF() - inactive.greenF()) * active),
                                              float(inactive.blueF() + (accent.blueF() - inactive.blueF()) * active),
                                              float(inactive.alphaF() + (1.0 - inactive.alphaF()) * active));
        // QRect's centre is in whole pixels, (11, 21) for 24 by 44, so a settled current dot spans
        // x 1.5 to 21.5 and y 17.5 to 25.5.
        const QRectF capsule(rect().center().x() + 0.5 - width / 2.0, rect().center().y() + 0.5 - 4.0, width, 8.0);
        QPainterPath path;
        path.addRoundedRect(capsule, 4, 4);
        p.fillPath(path, color);
        if (hasFocus()) {
            p.setPen(QPen(accent, 1.5));
            p.drawRoundedRect(capsule.adjusted(-2, -2, 2, 2), 6, 6);
        }
    }

private:
    // The row is the dots' Qt parent and deletes them, so the reference holds whenever a dot
    // paints.
    const OnboardingPageDots &m_dots;
    int m_index;
};

} // namespace

// Both page fields start at the view's page and the progress at 1, so the first paint shows a
// settled dot without an animation.
OnboardingPageDots::OnboardingPageDots(OnboardingView &view, QWidget *parent)
    : QWidget(parent), m_view(&view), m_previousPage(view.currentPage()), m_shownPage(view.currentPage())
{
    setAccessibleName(tr("Page navigation"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The 24-point tap areas already leave room between the drawn dots.
    row->setSpacing(0);
    for (int i = 0; i < view.pages().size(); ++i) {
        auto *dot = new PageDot(*this, i, this);
        connect(dot, &QAbstractButton::clicked, this, [this, i] {
            if (m_view)
                m_view->goToPage(i);
            // A click toggles a checkable button, even the current page's, where goToPage does
            // nothing and sends no signal. Setting the states again puts the check back on that
            // dot.
            updateAccessibility();
        });
        m_dots << dot;
        row->addWidget(dot);
    }
    connect(&view, &OnboardingView::currentPageChanged, this, &OnboardingPageDots::pageChanged);
    connect(&view, &OnboardingView::increasedContrastChanged, this, [this] {
        for (QAbstractButton *dot : std::as_const(m_dots))
            dot->update();
    });
    updateAccessibility();
}

// The old page's dot shrinks by what the new one grows: at progress 0.25 they measure 17 and 11,
// together 28. The current page is tested first because both indexes are equal until the first
// change. A spring above 1 takes the widths briefly past 20 and below 8.
double OnboardingPageDots::dotWidth(int index) const
{
    if (!m_view)
        return 8.0;
    const int current = m_view->currentPage();
    if (index == current)
        return 8.0 + 12.0 * m_progress;
    if (index == m_previousPage)
        return 8.0 + 12.0 * (1.0 - m_progress);
    return 8.0;
}

double OnboardingPageDots::inactiveOpacity() const
{
    return m_view && m_view->increasedContrast() ? 0.6 : 0.3;
}

void OnboardingPageDots::pageChanged(int page)
{
    // The view already reports the new page when it signals, so the page being left has to come
    // from the row's own record.
    m_previousPage = m_shownPage;
    m_shownPage = page;
    updateAccessibility();
    if (m_animation)
        m_animation->stop();
    if (!m_view || m_view->reduceMotion()) {
        m_progress = 1.0;
        for (QAbstractButton *dot : std::as_const(m_dots))
            dot->update();
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(SpringCurve::durationMs(SpringCurve::Kind::pageDots));
    animation->setEasingCurve(SpringCurve::curve(SpringCurve::Kind::pageDots));
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        for (QAbstractButton *dot : std::as_const(m_dots))
            dot->update();
    });
    // Set before the start, so a repaint ahead of the first tick still shows the old page's dot
    // long.
    m_progress = 0.0;
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void OnboardingPageDots::updateAccessibility()
{
    if (!m_view)
        return;
    const int count = int(m_view->pages().size());
    for (int i = 0; i < count; ++i) {
        // The dots are made once in the constructor, and at() needs an index in range, so the
        // view's page list must not grow later.
        QAbstractButton *dot = m_dots.at(i);
        const QString title = m_view->pages().at(i).title;
        dot->setAccessibleName(OnboardingView::pageAnnouncement(i, count, title));
        dot->setAccessibleDescription(tr("Go to %1").arg(title));
        dot->setToolTip(title);
        // The selected page's dot is the checked one.
        dot->setCheckable(true);
        // setChecked does not emit clicked, so this can't send the view to another page.
        dot->setChecked(i == m_view->currentPage());
    }
}

} // namespace quillane
