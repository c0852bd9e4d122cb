#pragma once

#include <QWidget>

#include <memory>

class QLabel;

namespace quillane {

class OnboardingView;

// The first page: a still picture of the note panel filled in for a telephone attendance, and the
// tagline. No controls, no state; screen readers read the picture as one labelled image.
class OnboardingWelcomePage : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingWelcomePage(OnboardingView &view, QWidget *parent = nullptr);
    ~OnboardingWelcomePage() override;

    QLabel *notePanelMockup() const { return m_mockup; }
    QWidget *tagline() const { return m_tagline; }

    static QString pictureLabel();

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintPicture();

    // The picture is drawn from widgets that never join the window, so a screen reader meets one
    // labelled image rather than the texts inside it.
    std::unique_ptr<QWidget> m_source;
    QLabel *m_mockup;
    QWidget *m_tagline;
};

} // namespace quillane
