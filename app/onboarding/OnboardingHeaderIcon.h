#pragma once

#include <QPointer>
#include <QWidget>

namespace quillane {

class OnboardingView;

// The icon over a page's title: a tinted disc with the page's symbol, and on the first page the
// falling droplet and its ripple. Drawn from the guide's animated state; hidden from screen readers.
class OnboardingHeaderIcon : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingHeaderIcon(OnboardingView &view, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {160, 72}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<OnboardingView> m_view;
};

} // namespace quillane
