#pragma once

#include <QWidget>

namespace quillane {

class OnboardingView;

// The first page: a still picture of the note panel filled in for a telephone attendance, and the
// tagline. No controls, no state; screen readers read the picture as one labelled image.
class OnboardingWelcomePage : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingWelcomePage(OnboardingView &view, QWidget *parent = nullptr);

    QWidget *notePanelMockup() const { return m_mockup; }
    QWidget *tagline() const { return m_tagline; }

    static QString pictureLabel();

private:
    QWidget *m_mockup;
    QWidget *m_tagline;
};

} // namespace quillane
