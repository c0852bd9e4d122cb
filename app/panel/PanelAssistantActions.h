#pragma once

#include "app/assistant/DictationController.h"
#include "app/assistant/MetadataSuggestion.h"
#include "app/assistant/NoteAssistant.h"
#include "app/panel/NotePanelLogic.h"

#include "VellumcraftUI/MarkdownEditing.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace quillane {

class FormattingTextView;
class NoteCreationPanel;

// The assistant in the note panel: the suggestion of the fields around the note and its review,
// the rewrites of the body (tidy, expand, tidy the dictated text), the offer to tidy a dictation,
// the description asked for at Save, and the error every one of them may end with. One action
// runs at a time. Widget-free apart from the body's text view, which it holds weakly. Main thread.
class PanelAssistantActions : public QObject
{
    Q_OBJECT

public:
    enum class AIAction { suggest, tidy, expand, tidyDictation };

    struct PendingSuggestion
    {
        MetadataSuggestion suggestion;
        NotePanelLogic::SuggestionOutcome outcome;
    };

    static constexpr qint64 saveDescriptionDeadlineMs = 4000;

    // `dictation` may be null (no dictation in this panel).
    PanelAssistantActions(NoteCreationPanel &panel, NoteAssistant &assistant, DictationController *dictation,
                          QObject *parent = nullptr);

    // The body's text view, or none when the panel has no editor on screen.
    std::function<FormattingTextView *()> textViewProvider = [] { return nullptr; };

    NoteAssistant &assistant() const { return m_assistant; }
    const std::optional<AIAction> &aiAction() const { return m_aiAction; }
    const std::optional<QString> &aiErrorMessage() const { return m_aiErrorMessage; }
    void clearAIErrorMessage();
    const std::optional<PendingSuggestion> &pendingSuggestion() const { return m_pendingSuggestion; }

    // --- The assistant menu -------------------------------------------------------------------------
    bool showsAIMenu() const;
    // The menu button's tooltip.
    QString menuHelpText() const;
    // Which server a request would go to now.
    QString routeText() const;

    // Ctrl+Alt+S and the menu's first item; false when it cannot start (the caller beeps).
    bool suggestShortcut();
    void applyPendingDescription();
    void applyPendingNoteType();
    void dismissSuggestion();

    // "Tidy Up Text" and "Expand Points into Note": the selection, or the whole body; false when it
    // cannot start (the caller beeps).
    bool startRewrite(AIAction kind);
    void runRewrite(AIAction kind, MarkdownEditing::Range range, FormattingTextView *view);

    // --- Dictation ------------------------------------------------------------------------------------
    std::optional<DictationController::Dictation> tidyDictationCandidate() const;
    void tidyDictatedText();
    void dismissTidyOffer();

    // --- Save -----------------------------------------------------------------------------------------
    // Asks for a description before the save when the note has none and the user wants one; true
    // when it did, and then submits the panel itself once the answer (or the deadline) is in.
    bool describeBeforeSave();

    static QString noteChangedMessage();

signals:
    void aiActionChanged();
    void aiErrorMessageChanged();
    void pendingSuggestionChanged();
    // The menu, its label or the tidy offer may look different now.
    void offerChanged();

private:
    void setAIAction(std::optional<AIAction> action);
    void fail(const NoteAssistantError &error);
    void fail(const QString &message);
    void applyFields(const NotePanelLogic::SuggestionFields &fields);
    NotePanelLogic::SuggestionFields currentFields() const;
    void applyRewrite(AIAction kind, const QPointer<FormattingTextView> &view, MarkdownEditing::Range range,
                      const QString &oldText, const QString &answer);

    NoteCreationPanel &m_panel;
    NoteAssistant &m_assistant;
    QPointer<DictationController> m_dictation;
    std::optional<AIAction> m_aiAction;
    std::optional<QString> m_aiErrorMessage;
    std::optional<PendingSuggestion> m_pendingSuggestion;
};

} // namespace quillane
