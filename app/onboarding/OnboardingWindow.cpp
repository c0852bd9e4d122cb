/*
 * Holds one card in a frameless window and gives it its surroundings: a painted shadow when
 * translucent, a rounded mask otherwise. The margin decides both the window's size and the card's
 * place in it. A card is handed over first and sized second, since setting it moves it but leaves
 * its size to the height call.
 */
#include "app/onboarding/OnboardingWindow.h"

#include "app/onboarding/OnboardingCard.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace quillane {

OnboardingWindow::OnboardingWindow(bool translucent, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_translucent(translucent)
{
    setWindowTitle(tr("Welcome to Quillane"));
    setObjectName(QStringLiteral("onboardingWindow"));
    if (translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    setFocusPolicy(Qt::StrongFocus);
}

void OnboardingWindow::setCard(QWidget *card)
{
    m_card = card;
    if (card) {
        card->setParent(this);
        card->move(margin(), margin());
        card->show();
    }
}

void OnboardingWindow::setCardHeight(int height)
{
    setFixedSize(OnboardingCard::kWidth + 2 * margin(), height + 2 * margin());
    if (m_card)
        m_card->setGeometry(margin(), margin(), OnboardingCard::kWidth, height);
}

void OnboardingWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps Qt from closing the window; the handler decides what happens next.
    event->ignore();
    if (m_onCloseRequest)
        m_onCloseRequest();
}

void OnboardingWindow::paintEvent(QPaintEvent *)
{
    if (!m_translucent)
        return;
    // A soft shadow in rings around the card, darker near its edge.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(margin(), margin(), -margin(), -margin()).translated(0, 3);
    // The filled shapes overlap, so their faint alphas add up towards the card. The outermost (i =
    // 18) has alpha 1, the innermost (i = 1) int(5.35) + 1 = 6.
    for (int i = kShadowMargin; i > 0; --i) {
        QPainterPath ring;
        ring.addRoundedRect(card.adjusted(-i, -i, i, i), 16 + i, 16 + i);
        const double t = 1.0 - double(i) / kShadowMargin;
        p.fillPath(ring, QColor(0, 0, 0, int(6 * t * t) + 1));
    }
}

void OnboardingWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_translucent) {
        clearMask();
        return;
    }
    // Without a compositor the corners would show black: cut the window to the card's shape.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace quillane
