#pragma once

#include "app/widgets/WindowMoveGesture.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace quillane {

class OnboardingHeaderIcon;
class OnboardingPageDots;
class OnboardingView;
class Transition;

// The guide's card: the scrolling page (icon, title, subtitle and the body of the current page,
// built afresh for each page), the bottom band with the dots and the buttons, the close button,
// and Esc and Ctrl+W. Dragging its background moves the window.
class OnboardingCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 580;

    explicit OnboardingCard(OnboardingView &view, QWidget *parent = nullptr);
    ~OnboardingCard() override;

    OnboardingView &view() const;
    QWidget *pageBody() const { return m_body; }
    QLabel *titleLabel() const { return m_title; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *getStartedButton() const { return m_getStarted; }
    QPushButton *closeButton() const { return m_close; }
    OnboardingPageDots *dots() const { return m_dots; }
    // Whether the page body is still sliding in.
    bool isTransitionRunning() const;
    // The picture of the page being left while it slides out; null once it has gone.
    QWidget *leavingPage() const { return m_leaving; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildPage();
    void updateButtons();
    void updateHeaderAppearance();
    void slideIn();
    void slideOut();
    void placeOverlays();

    QPointer<OnboardingView> m_view;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_pageStack = nullptr;
    QVBoxLayout *m_pageLayout = nullptr;
    OnboardingHeaderIcon *m_icon = nullptr;
    QWidget *m_header = nullptr;
    QGraphicsOpacityEffect *m_headerOpacity = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_bodyHolder = nullptr;
    QWidget *m_body = nullptr;
    OnboardingPageDots *m_dots = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_getStarted = nullptr;
    QPushButton *m_close = nullptr;
    QPointer<QVariantAnimation> m_transition;
    WindowMoveGesture m_move;
    std::unique_ptr<Transition> m_leaveTransition;
    QPointer<QWidget> m_leaving;
};

} // namespace quillane
