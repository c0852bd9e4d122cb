/*
 * Shows one guide page at a time in a fixed-width card, with the scrolled page above and a band of
 * buttons and page dots below. The view holds the current page; the buttons and shortcuts only ask
 * it to move or complete, and the card rebuilds itself when the view signals a change. A page
 * change takes a picture of the old body and slides it out, replaces the page widgets, updates the
 * buttons and slides the new body in. The page's member pointers are therefore set anew by each
 * buildPage(), and the dots and the close button, which no layout manages, are positioned by
 * placeOverlays().
 */
#include "app/onboarding/OnboardingCard.h"

#include "app/onboarding/OnboardingDetailsPage.h"
#include "app/onboarding/OnboardingFinderExtensionPage.h"
#include "app/onboarding/OnboardingFolderAccessPage.h"
#include "app/onboarding/OnboardingHeaderIcon.h"
#include "app/onboarding/OnboardingIndustryPage.h"
#include "app/onboarding/OnboardingPageDots.h"
#include "app/onboarding/OnboardingReadyPage.h"
#include "app/onboarding/OnboardingSymbol.h"
#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/OnboardingWelcomePage.h"
#include "app/onboarding/SpringCurve.h"
#include "app/widgets/AccessibleButton.h"
#include "app/widgets/Transition.h"
#include "platform/core/Clock.h"
#include "platform/core/TimerFactory.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVariantAnimation>

#include <cmath>

namespace quillane {

namespace {

QWidget *makeBody(OnboardingView &view, QWidget *parent)
{
    switch (view.page().content) {
    case OnboardingContent::welcome:
        return new OnboardingWelcomePage(view, parent);
    case OnboardingContent::industrySelection:
        return new OnboardingIndustryPage(view, parent);
    case OnboardingContent::setupDetails:
        return new OnboardingDetailsPage(view, parent);
    case OnboardingContent::mattersFolder:
        return new OnboardingFolderAccessPage(view, parent);
    case OnboardingContent::finder:
        return new OnboardingFinderExtensionPage(view, parent);
    case OnboardingContent::ready:
        return new OnboardingReadyPage(view, parent);
    }
    // Reached when no case matched. The result must not be null: buildPage() puts it in a layout
    // and the page-change handler calls focusProxy() on it.
    return new QWidget(parent);
}

QPushButton *navigationButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(name);
    // In a dialog a focused auto-default button would take Return for itself; here Return belongs
    // to the card's shortcuts.
    button->setAutoDefault(false);
    return button;
}

} // namespace

OnboardingCard::OnboardingCard(OnboardingView &view, QWidget *parent) : QWidget(parent), m_view(&view)
{
    AccessibleButton::install();
    setObjectName(QStringLiteral("onboardingCard"));
    setFixedWidth(kWidth);
    setAccessibleName(tr("Welcome to Quillane"));
    view.setAnnouncementSource(this);

    // Esc and Ctrl+W end the guide, like its close button.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, &view, &OnboardingView::complete);
    }
    // Return is the default action: Next, or Get Started on the last page.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, this);
        // The last page is tested here because the shortcut works whatever buttons are showing, so
        // Return there must complete the guide and not ask for a page past the end.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (!m_view)
                return;
            if (m_view->isLastPage())
                m_view->complete();
            else
                m_view->goToPage(m_view->currentPage() + 1);
        });
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // With stretch 1 the page takes the height that the 1 px divider and the 63 px band leave: a
    // card 640 px high gives it 576.
    column->addWidget(m_scroll, 1);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    auto *band = new QWidget(this);
    band->setFixedHeight(63);
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(24, 0, 24, 0);
    m_skip = navigationButton(tr("Skip"), tr("Skip setup"), band);
    m_skip->setFlat(true);
    m_skip->setAccessibleDescription(tr("Skip remaining pages and start using Quillane"));
    m_back = navigationButton(tr("Back"), tr("Back"), band);
    m_next = navigationButton(tr("Next"), tr("Next"), band);
    m_getStarted = navigationButton(tr("Get Started"), tr("Get Started"), band);
    m_getStarted->setAccessibleDescription(tr("Complete setup and start using Quillane"));
    for (QPushButton *prominent : {m_next, m_getStarted}) {
        prominent->setDefault(true);
        prominent->setProperty("prominent", true);
        prominent->setStyleSheet(QStringLiteral(
            "QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none;"
            " border-radius: 6px; padding: 5px 16px; } QPushButton:focus { border: 2px solid palette(dark); }"));
    }
    // The dots stay out of bandRow, which would shift them as buttons come and go; placeOverlays()
    // has to place them by hand.
    m_dots = new OnboardingPageDots(view, band);
    bandRow->addWidget(m_skip);
    bandRow->addStretch(1);
    bandRow->addWidget(m_back);
    bandRow->addSpacing(12);
    bandRow->addWidget(m_next);
    bandRow->addWidget(m_getStarted);
    column->addWidget(band);
    // The dots sit in the middle of the band whatever the buttons beside them.
    m_dots->setParent(band);
    m_dots->raise();

    connect(m_skip, &QPushButton::clicked, &view, &OnboardingView::complete);
    connect(m_getStarted, &QPushButton::clicked, &view, &OnboardingView::complete);
    // There is no range test here or in the Next handler below: updateButtons() hides Back on the
    // first page and Next on the last, so neither can be clicked where it would leave the range.
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_view)
            m_view->goToPage(m_view->currentPage() - 1);
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (m_view)
            m_view->goToPage(m_view->currentPage() + 1);
    });

    m_close = new QPushButton(this);
    m_close->setFixedSize(28, 28);
    // The symbol is drawn once, in the palette colour and pixel ratio of this moment.
    m_close->setIcon(QIcon(OnboardingSymbol::pixmap(QStringLiteral("close"), 14, palette().color(QPalette::WindowText),
                                                    devicePixelRatioF())));
    // Without a pixmap the icon is null, and the character keeps the button from being blank.
    if (m_close->icon().isNull())
        m_close->setText(QStringLiteral("✕"));
    m_close->setFlat(true);
    m_close->setToolTip(tr("Close (Esc)"));
    m_close->setAccessibleName(tr("Close welcome guide"));
    m_close->setAccessibleDescription(tr("You can open it again from the tray menu: Welcome Guide"));
    // A radius of 14 is half the 28 px side, which makes the button a circle.
    m_close->setStyleSheet(QStringLiteral("QPushButton { border-radius: 14px; background: palette(midlight); }"));
    connect(m_close, &QPushButton::clicked, &view, &OnboardingView::complete);

    // The order matters. slideOut() needs the old body for its picture, buildPage() deletes that
    // body, and focus and slideIn() work on the new one.
    connect(&view, &OnboardingView::currentPageChanged, this, [this] {
        slideOut();
        buildPage();
        updateButtons();
        // Before the slide: what is typed while the page comes in lands in the page's first field.
        if (m_body->focusProxy())
            m_body->setFocus(Qt::OtherFocusReason);
        slideIn();
    });
    connect(&view, &OnboardingView::appearProgressChanged, this, &OnboardingCard::updateHeaderAppearance);

    // These come last because buildPage() fills m_scroll, and updateButtons() ends in
    // placeOverlays(), which uses m_dots and m_close.
    buildPage();
    updateButtons();
}

// Dereferences without the null test the other methods make, so call it only while the view
// exists.
OnboardingView &OnboardingCard::view() const
{
    return *m_view;
}

OnboardingCard::~OnboardingCard()
{
    // Ends a running slide-in before the members and child widgets it works on are destroyed.
    if (m_transition)
        m_transition->stop();
}

// Builds the view's current page completely, then swaps it into the scroll area. The old page is
// deleted at once, not later, so code inside a page must not touch its own widgets after it has
// caused a page change.
void OnboardingCard::buildPage()
{
    if (!m_view)
        return;
    OnboardingView &view = *m_view;
    // The whole page is replaced, so it starts at the top and its state starts afresh.
    auto *stack = new QWidget;
    stack->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(stack);
    layout->setContentsMargins(48, 14, 48, 0);
    layout->setSpacing(14);

    m_icon = new OnboardingHeaderIcon(view, stack);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);

    m_header = new QWidget(stack);
    auto *headerLayout = new QVBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(14);
    m_title = new QLabel(view.page().title, m_header);
    QFont titleFont = m_title->font();
    // The title scales with the user's font: 10 pt becomes 16 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle = new QLabel(view.page().subtitle, m_header);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    headerLayout->addWidget(m_title);
    headerLayout->addWidget(m_subtitle);
    // The header widget owns the effect once it is set, so m_headerOpacity lives only as long as
    // this page's header.
    m_headerOpacity = new QGraphicsOpacityEffect(m_header);
    m_header->setGraphicsEffect(m_headerOpacity);
    layout->addWidget(m_header);

    // The body sits in a holder so that slideIn() can fade and shift it through the holder,
    // without touching the page's own margins or effects.
    m_bodyHolder = new QWidget(stack);
    auto *holderLayout = new QVBoxLayout(m_bodyHolder);
    holderLayout->setContentsMargins(0, 8, 0, 0);
    m_body = makeBody(view, m_bodyHolder);
    holderLayout->addWidget(m_body);
    layout->addWidget(m_bodyHolder);
    // Spare height goes below the body, and at least 20 px stay free under it when the page has to
    // scroll.
    layout->addStretch(1);
    layout->addSpacing(20);

    // On the first build takeWidget() below returns null, and deleting null does nothing.
    m_pageStack = stack;
    m_pageLayout = layout;
    // The old page (and with it a running poll of the file-manager page) goes now.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(stack);
    // A new opacity effect starts at Qt's default of 0.7; this gives the new header the view's
    // present progress without waiting for the next signal.
    updateHeaderAppearance();
}

// Sets which buttons show and what they announce. With six pages, page 0 has Skip and Next, page 3
// has Skip, Back and Next, and page 5 has Back and Get Started.
void OnboardingCard::updateButtons()
{
    if (!m_view)
        return;
    const bool last = m_view->isLastPage();
    const int page = m_view->currentPage();
    m_skip->setVisible(!last);
    m_back->setVisible(page >= 1);
    m_next->setVisible(!last);
    m_getStarted->setVisible(last);
    const auto &pages = m_view->pages();
    // A neighbour's title is read only where that neighbour exists, since at() must not be given
    // an index outside the list.
    if (page >= 1)
        m_back->setAccessibleDescription(tr("Go to previous page: %1").arg(pages.at(page - 1).title));
    if (!last)
        m_next->setAccessibleDescription(tr("Go to next page: %1").arg(pages.at(page + 1).title));
    // Comes after the visibility changes, because the room left for the dots depends on which
    // buttons are hidden.
    placeOverlays();
}

// Fades the header in while it rises 10 px: progress 0 is clear and 10 px low, 0.5 is half opaque
// and 5 px low, 1 is opaque and in place.
void OnboardingCard::updateHeaderAppearance()
{
    if (!m_view || !m_headerOpacity)
        return;
    const double p = m_view->appearProgress();
    m_headerOpacity->setOpacity(p);
    m_header->setContentsMargins(0, int(std::lround(10 * (1.0 - p))), 0, 0);
}

bool OnboardingCard::isTransitionRunning() const
{
    return m_transition && m_transition->state() == QAbstractAnimation::Running;
}

// Fades the new body in while it moves to its place. The page is already laid out at rest, so with
// reduced motion returning early is enough.
void OnboardingCard::slideIn()
{
    if (m_transition)
        m_transition->stop();
    if (!m_view || m_view->reduceMotion() || !m_bodyHolder)
        return;
    auto *fade = new QGraphicsOpacityEffect(m_bodyHolder);
    fade->setOpacity(0.0);
    m_bodyHolder->setGraphicsEffect(fade);
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(SpringCurve::durationMs(SpringCurve::Kind::pageChange));
    animation->setEasingCurve(SpringCurve::curve(SpringCurve::Kind::pageChange));
    // The effect belongs to the holder and is deleted with it, so the raw pointer may be used only
    // after the holder has been found alive.
    QPointer<QWidget> holder = m_bodyHolder;
    connect(animation, &QVariantAnimation::valueChanged, this, [holder, fade](const QVariant &value) {
        if (!holder)
            return;
        // At 0.5 the body is half opaque and 20 px off. At an overshoot of 1.05 the opacity is
        // held at 1, and the margin, which would be -2, at 0.
        const double p = value.toDouble();
        fade->setOpacity(qBound(0.0, p, 1.0));
        // Comes in from the trailing edge; the spring may overshoot a little.
        holder->setContentsMargins(qMax(0, int(std::lround(40 * (1.0 - p)))), 8, 0, 0);
    });
    connect(animation, &QVariantAnimation::finished, this, [holder] {
        if (holder) {
            // Removing the effect also deletes it, and the page is then painted directly again and
            // not through an offscreen picture.
            holder->setGraphicsEffect(nullptr);
            holder->setContentsMargins(0, 8, 0, 0);
        }
    });
    m_transition = animation;
    // The animation deletes itself when it finishes or is stopped, so nothing here frees it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Slides a picture of the current body away. It has to run before buildPage(), while m_bodyHolder
// is still the page being left.
void OnboardingCard::slideOut()
{
    // A leave still in progress is ended first, since the one Transition object is used again for
    // each page change.
    if (m_leaveTransition)
        m_leaveTransition->finish();
    // A body that isn't visible has nothing on screen to slide away, for instance before the card
    // is shown.
    if (!m_view || m_view->reduceMotion() || !m_bodyHolder || !m_bodyHolder->isVisible())
        return;
    const OnboardingServices &services = m_view->services();
    // Made on the first animated change. The services must supply timers, while a missing clock is
    // replaced by the system's.
    if (!m_leaveTransition)
        m_leaveTransition = std::make_unique<Transition>(*services.timers,
                                                         services.clock ? *services.clock : Clock::system());
    // A picture of the page being left, over the new one: it takes no clicks and no keys, so the
    // new page can be used while the old one is still on its way out.
    auto *ghost = new QLabel(this);
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost->setFocusPolicy(Qt::NoFocus);
    ghost->setPixmap(m_bodyHolder->grab());
    // The picture is a child of the card, not of the page, so it outlives the page; its place is
    // therefore worked out in the card's coordinates.
    const QRect from(m_bodyHolder->mapTo(this, QPoint(0, 0)), m_bodyHolder->size());
    ghost->setGeometry(from);
    auto *fade = new QGraphicsOpacityEffect(ghost);
    ghost->setGraphicsEffect(fade);
    ghost->show();
    ghost->raise();
    // Keeps the close button above the picture that was just raised.
    m_close->raise();
    m_leaving = ghost;
    QPointer<QLabel> leaving = ghost;
    // Leaves towards the leading edge while fading out, in the same spring as the new page comes in.
    m_leaveTransition->start(
        SpringCurve::durationMs(SpringCurve::Kind::pageChange), SpringCurve::curve(SpringCurve::Kind::pageChange),
        [leaving, fade, from](double p) {
            if (!leaving)
                return;
            // At 0.5 the picture is half faded and 20 px to the left. At 1.05 the opacity is held
            // at 0 while the move runs on to 42 px.
            fade->setOpacity(qBound(0.0, 1.0 - p, 1.0));
            leaving->move(from.x() - int(std::lround(40 * p)), from.y());
        },
        [leaving] {
            if (leaving)
                leaving->deleteLater();
        });
}

void OnboardingCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Only the rounded shape is filled; the corners outside the 16 px radius are left unpainted.
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(path, palette().color(QPalette::Window));
}

void OnboardingCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// Places the close button 14 px from the top right corner and the dots in the band. Call it
// whenever the size or the visible buttons change.
void OnboardingCard::placeOverlays()
{
    m_close->move(width() - 14 - m_close->width(), 14);
    m_close->raise();
    if (QWidget *band = m_dots->parentWidget()) {
        // Hidden or shown buttons move only when the layout next runs; running it now keeps the
        // geometry read below from being stale.
        band->layout()->activate();
        m_dots->adjustSize();
        // Centred in the band, but never under a button beside it.
        int left = 24, right = band->width() - 24;
        // isHidden() tells whether the button itself was hidden. isVisible() would also be false
        // for all of them while the card isn't shown yet.
        if (!m_skip->isHidden())
            left = m_skip->geometry().right() + 8;
        for (QPushButton *button : {m_back, m_next, m_getStarted})
            if (!button->isHidden())
                right = std::min(right, button->geometry().left() - 8);
        // In a 600 px band, dots 100 px wide would start at 250. If the leftmost button on the
        // right starts at 330, right is 322 and the dots move back to 222. The left limit is
        // applied last, so it wins when the room is too small for both.
        int x = (band->width() - m_dots->width()) / 2;
        x = std::max(left, std::min(x, right - m_dots->width()));
        m_dots->move(x, (band->height() - m_dots->height()) / 2);
    }
}

// Runs at each show, so appear() can be called more than once for the same card.
void OnboardingCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeOverlays();
    if (m_view)
        m_view->appear();
}

// Mouse events reach the card only when the child under the pointer didn't accept them, so buttons
// and fields keep their own clicks.
void OnboardingCard::mousePressEvent(QMouseEvent *event)
{
    // The window has no title bar: its background moves it, by the window manager where it can.
    if (m_move.press(*this, *event))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void OnboardingCard::mouseMoveEvent(QMouseEvent *event)
{
    if (m_move.move(*this, *event))
        event->accept();
    else
        QWidget::mouseMoveEvent(event);
}

void OnboardingCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Ends the move whether or not one was under way, and the event still gets its default
    // handling.
    m_move.release();
    QWidget::mouseReleaseEvent(event);
}

} // namespace quillane
