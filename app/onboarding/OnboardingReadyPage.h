#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillane {

class OnboardingBox;
class OnboardingView;

// The last page: "Create a Test Note…" (a folder, then the guide ends and the note panel opens
// for it), the ways to start a note, and starting at login.
class OnboardingReadyPage : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingReadyPage(OnboardingView &view, QWidget *parent = nullptr);

    QPushButton *testNoteButton() const { return m_testNote; }
    QAbstractButton *launchSwitch() const { return m_switch; }
    // The titles of the how-to rows shown, top to bottom.
    QStringList howToTitles() const;
    QWidget *approvalRow() const { return m_approval; }

private:
    void rebuildRows();
    void refresh();

    QPointer<OnboardingView> m_view;
    QPushButton *m_testNote;
    QVBoxLayout *m_rowsLayout;
    QList<OnboardingBox *> m_rows;
    QStringList m_rowTitles;
    OnboardingBox *m_loginCard;
    QAbstractButton *m_switch;
    QWidget *m_approval;
};

} // namespace quillane
