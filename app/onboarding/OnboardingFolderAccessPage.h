#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quillane {

class MiddleElidedLabel;
class OnboardingView;
class StatusLabel;

// The fourth page: the folder that holds every matter folder, chosen with a folder dialog and kept
// as a bookmark and a path. Shows the folder once one is set, else a picture of where it might be.
class OnboardingFolderAccessPage : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingFolderAccessPage(OnboardingView &view, QWidget *parent = nullptr);

    QLabel *introduction() const { return m_intro; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *changeButton() const { return m_change; }
    StatusLabel *status() const { return m_status; }
    MiddleElidedLabel *pathLabel() const { return m_path; }
    QWidget *illustration() const { return m_illustration; }
    bool showsFolderSet() const;

private:
    void refresh();

    QPointer<OnboardingView> m_view;
    QLabel *m_intro;
    QWidget *m_setMode;
    QWidget *m_unsetMode;
    StatusLabel *m_status;
    MiddleElidedLabel *m_path;
    QPushButton *m_change;
    QWidget *m_illustration;
    QLabel *m_illustrationTerm;
    QPushButton *m_choose;
};

} // namespace quillane
