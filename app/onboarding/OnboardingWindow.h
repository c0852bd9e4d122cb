#pragma once

#include <QWidget>

#include <functional>

namespace quillane {

// The guide's top-level window: no title bar, the card's rounded shape, and a painted shadow where
// a compositor can show one (a rounded mask without). A close request from the window manager goes
// to `onCloseRequest` and is refused, as its owner closes the window itself.
class OnboardingWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kShadowMargin = 18;

    explicit OnboardingWindow(bool translucent, QWidget *parent = nullptr);

    // The margin around the card that the shadow takes (0 without a compositor).
    int margin() const { return m_translucent ? kShadowMargin : 0; }
    void setCard(QWidget *card);
    QWidget *card() const { return m_card; }
    void setOnCloseRequest(std::function<void()> handler) { m_onCloseRequest = std::move(handler); }
    // Sizes the window for a card of this height.
    void setCardHeight(int height);

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_translucent;
    QWidget *m_card = nullptr;
    std::function<void()> m_onCloseRequest;
};

} // namespace quillane
