#pragma once

#include "app/assistant/DictationController.h"
#include "app/panel/PanelAssistantActions.h"

#include "platform/core/TimerFactory.h"

#include <QFrame>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;

namespace quillane {

class AccessibilitySettings;
class FormattingTextView;
class NoteCreationPanel;
class OpacityFade;
class StatusLabel;

// The assistant's and dictation's widgets in the note panel, over PanelAssistantActions and the
// panel's DictationController: the dictation button and its alert, the tidy offer, the assistant
// menu, its review card and the line under the body that says why a request failed (never a
// dialog: the answer comes while the user types, and must not take the keyboard). The panel view
// hands over the places it keeps for them.
class PanelAssistantControls : public QObject
{
    Q_OBJECT

public:
    struct Places
    {
        QToolButton *dictationButton = nullptr;
        QToolButton *assistantButton = nullptr;
        QHBoxLayout *tidyOfferSlot = nullptr; // in the body's header row, before the word count
        QHBoxLayout *statusSlot = nullptr;    // under the body
    };

    PanelAssistantControls(NoteCreationPanel &panel, NoteAssistant &assistant,
                           std::unique_ptr<DictationController> dictation, Places places,
                           std::function<FormattingTextView *()> textView, QWidget *dialogParent, TimerFactory &timers,
                           Clock &clock, AccessibilitySettings &accessibility, QObject *parent = nullptr);
    ~PanelAssistantControls() override;

    std::function<void()> beep;
    // Opens the settings window at the assistant's section.
    std::function<void()> openSettings;

    PanelAssistantActions &actions() const { return *m_actions; }
    DictationController *dictation() const { return m_dictation.get(); }
    QMenu *assistantMenu() const { return m_menu; }
    QFrame *tidyOffer() const { return m_tidyOffer; }
    // How the tidy offer comes and goes.
    const OpacityFade *tidyOfferFade() const { return m_tidyOfferFade.get(); }
    QToolButton *tidyButton() const { return m_tidyButton; }
    QToolButton *tidyDismissButton() const { return m_tidyDismiss; }
    QFrame *reviewCard() const { return m_reviewCard; }
    // The failure of the last request, shown under the body; hidden when there is none.
    QWidget *errorStatus() const { return m_errorStatus; }
    StatusLabel *errorStatusLabel() const { return m_errorLabel; }
    QToolButton *errorDismissButton() const { return m_errorDismiss; }
    QMessageBox *dictationAlert() const { return m_dictationAlert; }

    // The dictation button's tooltip for the controller's state.
    static QString dictationHelpText(const DictationController::State &state);

    // Ctrl+Alt+S.
    void suggest();
    // The dictation button.
    void dictationClicked();

private:
    // Each fills its place in the view, when the view has it.
    void placeDictation();
    void placeAssistantMenu();
    void placeTidyOffer(TimerFactory &timers, Clock &clock, AccessibilitySettings &accessibility);
    void placeErrorStatus();
    void refreshDictationButton();
    void refreshAssistantButton();
    void refreshTidyOffer();
    void rebuildMenu();
    void showReviewCard();
    void refreshErrorStatus();
    void showDictationAlert(const QString &message);
    void refuse();

    NoteCreationPanel &m_panel;
    std::unique_ptr<DictationController> m_dictation;
    PanelAssistantActions *m_actions;
    Places m_places;
    std::function<FormattingTextView *()> m_textView;
    QPointer<QWidget> m_dialogParent;
    TimerFactory &m_timers;
    std::unique_ptr<OneShotTimer> m_startDelay;
    QMenu *m_menu = nullptr;
    QFrame *m_tidyOffer = nullptr;
    std::unique_ptr<OpacityFade> m_tidyOfferFade;
    QToolButton *m_tidyButton = nullptr;
    QToolButton *m_tidyDismiss = nullptr;
    QPointer<QFrame> m_reviewCard;
    QWidget *m_errorStatus = nullptr;
    StatusLabel *m_errorLabel = nullptr;
    QToolButton *m_errorDismiss = nullptr;
    QPointer<QMessageBox> m_dictationAlert;
};

} // namespace quillane
