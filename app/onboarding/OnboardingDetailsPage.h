#pragma once

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace quillane {

class OnboardingView;
class StatusLabel;

// The third page: the firm's and the author's names (stored as they are typed) or, when both were
// stored before the page was shown, a summary with "Edit Details"; and the paper size.
class OnboardingDetailsPage : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingDetailsPage(OnboardingView &view, QWidget *parent = nullptr);

    bool showsSummary() const;
    QLineEdit *firmField() const { return m_firm; }
    QLineEdit *authorField() const { return m_author; }
    QPushButton *doneButton() const { return m_done; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *letterButton() const { return m_letter; }
    QPushButton *a4Button() const { return m_a4; }
    QLabel *summaryFirm() const { return m_summaryFirm; }

private:
    void chooseMode();
    void refresh();

    QPointer<OnboardingView> m_view;
    QStackedWidget *m_modes;
    QWidget *m_entry;
    QWidget *m_summary;
    QLineEdit *m_firm;
    QLineEdit *m_author;
    QPushButton *m_done;
    QPushButton *m_edit;
    QLabel *m_summaryFirm;
    QLabel *m_summaryAuthor;
    QPushButton *m_letter;
    QPushButton *m_a4;
};

} // namespace quillane
