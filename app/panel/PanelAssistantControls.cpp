/*
 * Connects the widgets the panel's view supplies to the assistant's actions and the dictation
 * controller. Clicks go to those two objects, whose signals come back to the refresh methods;
 * these read the whole state again instead of tracking single changes, so an extra call does no
 * harm. A place missing from m_places is skipped when the controls are built and when they are
 * refreshed. The review card lives as long as a suggestion is pending, and hiding it dismisses
 * that suggestion. On destruction the connections are cut before dictation is cancelled, so that
 * late signals reach no widget.
 */
#include "app/panel/PanelAssistantControls.h"

#include "app/panel/NoteCreationPanel.h"
#include "app/widgets/OpacityFade.h"
#include "app/widgets/ShortcutText.h"
#include "app/widgets/StatusLabel.h"
#include "app/widgets/ToolbarButtonChrome.h"

#include "VellumcraftUI/FormattingTextView.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace quillane {

namespace {

// Stands in for the icon on a button whose work is under way.
const QString kBusy = QStringLiteral("\u2026");

// Drawn rather than taken from a font: the desktop may have no font with these symbols.
QIcon paintedIcon(const std::function<void(QPainter &)> &draw)
{
    QIcon icon;
    // One pixmap of 16 and one of 32 pixels, for normal and doubled screens. The device pixel
    // ratio makes both measure 16 units, so the draw functions use one set of coordinates.
    for (int scale : {1, 2}) {
        QPixmap pixmap(16 * scale, 16 * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon microphoneIcon(const QColor &color)
{
    return paintedIcon([color](QPainter &p) {
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(5.5, 1.5, 5, 8.5), 2.5, 2.5);
        QPen pen(color, 1.4);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
        // at 180 and sweeping 180 gives the lower half of the ellipse, the holder under the
        // microphone. Its lowest point is at 4 + 8.5 = 12.5, where the stem begins.
        p.drawArc(QRectF(3.5, 4, 9, 8.5), 180 * 16, 180 * 16);
        p.drawLine(QPointF(8, 12.5), QPointF(8, 14.5));
        p.drawLine(QPointF(5.5, 14.5), QPointF(10.5, 14.5));
    });
}

// Three small four-pointed stars.
QIcon sparklesIcon(const QColor &color)
{
    return paintedIcon([color](QPainter &p) {
        const auto star = [&p](QPointF c, double r) {
            QPainterPath path;
            // The control points lie close to the centre, so the four sides bend inwards. For r =
            // 5.5 they are 1.54 away from it on each axis; a larger factor makes the star plumper.
            const double w = r * 0.28;
            path.moveTo(c.x(), c.y() - r);
            path.quadTo(c.x() + w, c.y() - w, c.x() + r, c.y());
            path.quadTo(c.x() + w, c.y() + w, c.x(), c.y() + r);
            path.quadTo(c.x() - w, c.y() + w, c.x() - r, c.y());
            path.quadTo(c.x() - w, c.y() - w, c.x(), c.y() - r);
            p.drawPath(path);
        };
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        star(QPointF(6.5, 9), 5.5);
        star(QPointF(12.5, 3.5), 3);
        star(QPointF(12.5, 12.5), 2.2);
    });
}

QColor secondaryColor(const QWidget *w)
{
    // The active colour: Qt greys a disabled button's icon by itself.
    QColor c = w->palette().color(QPalette::Active, QPalette::WindowText);
    // The ordinary text colour at 60 percent opacity, so it follows light and dark palettes.
    c.setAlphaF(0.6);
    return c;
}

// Closing the card by clicking outside it, or with Escape, dismisses the suggestion.
class ReviewCard final : public QFrame
{
public:
    // Runs whenever the card is hidden, by the user or by code. Code that hides a card without
    // meaning to dismiss the suggestion has to clear it first.
    std::function<void()> onHide;

    using QFrame::QFrame;

protected:
    void hideEvent(QHideEvent *event) override
    {
        QFrame::hideEvent(event);
        if (onHide)
            onHide();
    }
};

} // namespace

PanelAssistantControls::PanelAssistantControls(NoteCreationPanel &panel, NoteAssistant &assistant,
                                               std::unique_ptr<DictationController> dictation, Places places,
                                               std::function<FormattingTextView *()> textView, QWidget *dialogParent,
                                               TimerFactory &timers, Clock &clock, AccessibilitySettings &accessibility,
                                               QObject *parent)
    : QObject(parent)
    , m_panel(panel)
    , m_dictation(std::move(dictation))
    , m_actions(new PanelAssistantActions(panel, assistant, m_dictation.get(), this))
    , m_places(places)
    , m_textView(std::move(textView))
    , m_dialogParent(dialogParent)
    , m_timers(timers)
{
    beep = [] { QApplication::beep(); };
    // Dictation gets the same provider in placeDictation, so rewrites and dictated words go into
    // the same editor.
    m_actions->textViewProvider = m_textView;

    placeDictation();
    placeAssistantMenu();
    placeTidyOffer(timers, clock, accessibility);
    connect(m_actions, &PanelAssistantActions::offerChanged, this, [this] {
        refreshAssistantButton();
        refreshTidyOffer();
        // A closed menu can wait, since it is rebuilt when it is about to show. An open one would
        // otherwise keep entries that no longer fit the availability.
        if (m_menu && m_menu->isVisible())
            rebuildMenu();
    });
    placeErrorStatus();
    connect(m_actions, &PanelAssistantActions::aiErrorMessageChanged, this,
            &PanelAssistantControls::refreshErrorStatus);
    // A new request makes the last one's failure old news.
    connect(m_actions, &PanelAssistantActions::aiActionChanged, this, [this] {
        // The signal comes at the end of an action too. Clearing then would wipe out the message
        // that fail() has just set.
        if (m_actions->aiAction())
            m_actions->clearAIErrorMessage();
    });
    connect(m_actions, &PanelAssistantActions::pendingSuggestionChanged, this, &PanelAssistantControls::showReviewCard);

    // The panel asks the assistant for a description at Save through this.
    panel.describeBeforeSave = [actions = QPointer<PanelAssistantActions>(m_actions)] {
        // The weak pointer covers a call after the actions are gone. The answer is then false, the
        // same as when no description was asked for.
        return actions && actions->describeBeforeSave();
    };

    // Asked for once the connections above exist, so that a change of availability is heard. The
    // refreshes after it draw the state known by now.
    assistant.refreshAvailability();
    refreshDictationButton();
    refreshAssistantButton();
    refreshTidyOffer();
}

void PanelAssistantControls::placeDictation()
{
    if (m_dictation) {
        // Set here, ahead of any click, because dictation needs to know its editor when it starts.
        m_dictation->textViewProvider = m_textView;
        m_dictation->systemDictationFallback = [this] {
            // No dictation of the desktop's own to hand over to: say so.
            showDictationAlert(tr("Speech recognition isn't available for this language."));
        };
        connect(m_dictation.get(), &DictationController::stateChanged, this,
                &PanelAssistantControls::refreshDictationButton);
        // The level goes through the full refresh as well, which hands it to the button's chrome
        // while recording.
        connect(m_dictation.get(), &DictationController::levelChanged, this,
                &PanelAssistantControls::refreshDictationButton);
        connect(m_dictation.get(), &DictationController::errorMessageChanged, this, [this] {
            // The signal may also report that the message was cleared, and that must not open an
            // alert.
            if (m_dictation->errorMessage())
                showDictationAlert(*m_dictation->errorMessage());
        });
    }
    if (m_places.dictationButton) {
        // Without a controller the button would do nothing, so it is hidden.
        m_places.dictationButton->setVisible(m_dictation != nullptr);
        connect(m_places.dictationButton, &QToolButton::clicked, this, &PanelAssistantControls::dictationClicked);
    }
}

void PanelAssistantControls::placeAssistantMenu()
{
    if (m_places.assistantButton) {
        m_menu = new QMenu(m_places.assistantButton);
        m_menu->setAccessibleName(tr("The assistant"));
        // A server the user started since the panel opened is seen when the menu opens: the
        // question goes out now and its answer rebuilds the open menu (below).
        connect(m_menu, &QMenu::aboutToShow, this, [this] {
            m_actions->assistant().checkAvailabilityAgain();
            rebuildMenu();
        });
        m_places.assistantButton->setMenu(m_menu);
        // A click opens the menu at once, which is why no clicked handler is connected here.
        m_places.assistantButton->setPopupMode(QToolButton::InstantPopup);
        // Qt marks a button that has a menu with a small arrow; the rule takes it off and leaves
        // the icon alone.
        m_places.assistantButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        rebuildMenu();
    }
}

void PanelAssistantControls::placeTidyOffer(TimerFactory &timers, Clock &clock, AccessibilitySettings &accessibility)
{
    if (m_places.tidyOfferSlot) {
        m_tidyOffer = new QFrame;
        // The style sheet below selects the frame by this name, so the two have to change
        // together.
        m_tidyOffer->setObjectName(QStringLiteral("tidyOffer"));
        // The accent colour on a capsule of the same colour, faint.
        const QColor accent = m_tidyOffer->palette().color(QPalette::Highlight);
        // An alpha of 31 out of 255 is about 12 percent, which leaves text in the full accent
        // colour readable on it.
        m_tidyOffer->setStyleSheet(
            QStringLiteral("#tidyOffer { border-radius: 10px; background: rgba(%1, %2, %3, 31); }"
                           "#tidyOffer QToolButton { color: %4; border: none; background: transparent; }")
                .arg(accent.red())
                .arg(accent.green())
                .arg(accent.blue())
                .arg(accent.name()));
        auto *row = new QHBoxLayout(m_tidyOffer);
        row->setContentsMargins(8, 3, 8, 3);
        row->setSpacing(4);
        m_tidyButton = new QToolButton(m_tidyOffer);
        m_tidyButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_tidyButton->setToolTip(tr("Tidy the dictated text with the assistant (punctuation, spelling, filler words)"));
        m_tidyButton->setAccessibleName(tr("Tidy dictated text"));
        m_tidyDismiss = new QToolButton(m_tidyOffer);
        m_tidyDismiss->setText(QStringLiteral("\u2715"));
        m_tidyDismiss->setToolTip(tr("Dismiss"));
        // The button's text is just a cross sign, so a screen reader needs the words.
        m_tidyDismiss->setAccessibleName(tr("Dismiss tidy suggestion"));
        row->addWidget(m_tidyButton);
        row->addWidget(m_tidyDismiss);
        m_places.tidyOfferSlot->addWidget(m_tidyOffer);
        // refreshTidyOffer shows and hides the frame through this fade, not with setVisible. It
        // has to exist before the constructor's first refresh.
        m_tidyOfferFade = std::make_unique<OpacityFade>(*m_tidyOffer, false, timers, clock, accessibility);
        // Connected straight to the actions: their offerChanged brings the new look back, so the
        // click changes nothing here.
        connect(m_tidyButton, &QToolButton::clicked, m_actions, &PanelAssistantActions::tidyDictatedText);
        connect(m_tidyDismiss, &QToolButton::clicked, m_actions, &PanelAssistantActions::dismissTidyOffer);
    }
}

void PanelAssistantControls::placeErrorStatus()
{
    if (m_places.statusSlot) {
        m_errorStatus = new QWidget;
        m_errorStatus->setAccessibleName(tr("The Assistant Couldn't Finish"));
        auto *row = new QHBoxLayout(m_errorStatus);
        row->setContentsMargins(0, 2, 0, 0);
        row->setSpacing(6);
        m_errorLabel = new StatusLabel(QString(), StatusLabel::Kind::warning, m_errorStatus);
        // The stretch gives the label all the spare width and leaves the dismiss button its own
        // size. The button is aligned to the top, so it stays by the first line of a long message.
        row->addWidget(m_errorLabel, 1);
        m_errorDismiss = new QToolButton(m_errorStatus);
        m_errorDismiss->setText(QStringLiteral("\u2715"));
        m_errorDismiss->setAutoRaise(true);
        m_errorDismiss->setToolTip(tr("Dismiss"));
        m_errorDismiss->setAccessibleName(tr("Dismiss the assistant's message"));
        // A click must not move the keyboard away from the field being typed in either.
        m_errorDismiss->setFocusPolicy(Qt::NoFocus);
        row->addWidget(m_errorDismiss, 0, Qt::AlignTop);
        m_places.statusSlot->addWidget(m_errorStatus);
        // Hidden until refreshErrorStatus has a message to show.
        m_errorStatus->hide();
        connect(m_errorDismiss, &QToolButton::clicked, m_actions, &PanelAssistantActions::clearAIErrorMessage);
    }
}

PanelAssistantControls::~PanelAssistantControls()
{
    // The view's widgets may be gone already: nothing may reach them from here on.
    m_actions->disconnect(this);
    // Must come before the cancel() below, whose signals would otherwise run the refresh methods
    // on widgets that may no longer exist.
    if (m_dictation)
        m_dictation->disconnect(this);
    // The panel can outlive these controls, so it must not keep a hook into them.
    m_panel.describeBeforeSave = nullptr;
    if (m_dictation) {
        m_dictation->cancel();
        // Both functions were set up by this object, and the fallback captures it. Harmless ones
        // take their place for calls that still come during the teardown.
        m_dictation->textViewProvider = [] { return nullptr; };
        m_dictation->systemDictationFallback = [] {};
    }
    // The card is a child of the assistant button, not of this object, so it would stay behind if
    // the button lives on.
    if (m_reviewCard)
        delete m_reviewCard;
}

void PanelAssistantControls::refuse()
{
    // Calling an empty std::function throws, and beep can be replaced from outside.
    if (beep)
        beep();
}

// --- Dictation -----------------------------------------------------------------------------------------

QString PanelAssistantControls::dictationHelpText(const DictationController::State &state)
{
    switch (state.kind) {
    case DictationController::State::idle:
        return tr("Dictate");
    case DictationController::State::preparing:
        return tr("Starting dictation\u2026 (click to cancel)");
    case DictationController::State::downloading:
        // Rounded down, so 0.999 reads 99% and 100% does not appear before the download is
        // complete.
        return tr("Downloading the speech model\u2026 %1% (click to cancel)")
            .arg(int(std::floor(state.fraction * 100)));
    case DictationController::State::recording:
        return tr("Stop dictation");
    case DictationController::State::finishing:
        // No offer to cancel here: refreshDictationButton disables the button in this state.
        return tr("Finishing dictation\u2026");
    }
    return tr("Dictate");
}

void PanelAssistantControls::refreshDictationButton()
{
    QToolButton *button = m_places.dictationButton;
    if (!button || !m_dictation)
        return;
    // A copy, so that icon, text, tooltip and accessible names all describe the same moment.
    const DictationController::State state = m_dictation->state();
    const bool recording = state.kind == DictationController::State::recording;
    switch (state.kind) {
    case DictationController::State::idle:
    case DictationController::State::recording:
        // White while recording, to stand out against the red that the chrome paints behind it.
        button->setIcon(microphoneIcon(recording ? QColor(Qt::white) : secondaryColor(button)));
        button->setText(QString());
        break;
    case DictationController::State::downloading:
        button->setIcon(QIcon());
        // Rounded down like the tooltip, so both show the same number.
        button->setText(QString::number(int(std::floor(state.fraction * 100))) + QLatin1Char('%'));
        break;
    case DictationController::State::preparing:
    case DictationController::State::finishing:
        button->setIcon(QIcon());
        button->setText(kBusy);
        break;
    }
    // Text and icon can be as little as a sign or a number, so the tooltip says what a click would
    // do in this state.
    button->setToolTip(dictationHelpText(state));
    button->setAccessibleName(recording ? tr("Stop dictation") : tr("Dictate"));
    button->setAccessibleDescription(recording ? tr("Stop recording and finish the dictated text")
                                               : tr("Dictate into the note at the cursor"));
    button->setProperty("accessibleValue", recording ? tr("Recording") : QString());
    // Starting and downloading leave the button enabled, because a click cancels them.
    button->setEnabled(state.kind != DictationController::State::finishing);
    // Red, stronger with the voice.
    if (auto *chrome = qobject_cast<ToolbarButtonChrome *>(button))
        chrome->setRecordingLevel(recording ? std::optional<double>(m_dictation->level()) : std::nullopt);
}

void PanelAssistantControls::dictationClicked()
{
    if (!m_dictation)
        return;
    // Anything under way is handed to toggle() at once. The focus steps below are for a fresh
    // start.
    if (m_dictation->state().kind != DictationController::State::idle) {
        m_dictation->toggle();
        return;
    }
    // The other fields give up the focus first and the body takes it. The start then waits
    // bodyFocusDelayMs, so that the editor has the focus when dictation looks for the cursor.
    m_panel.setFocusedField(std::nullopt);
    m_panel.setBodyFocused(true);
    QPointer<DictationController> dictation = m_dictation.get();
    // The timer can fire after the controller is gone, so its callback checks a weak pointer.
    m_startDelay = m_timers.singleShot(NoteCreationPanel::bodyFocusDelayMs, [dictation] {
        if (dictation)
            dictation->toggle();
    });
}

void PanelAssistantControls::showDictationAlert(const QString &message)
{
    if (m_dictationAlert)
        m_dictationAlert->close();
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Dictation Stopped"), message, QMessageBox::Ok,
                                m_dialogParent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAccessibleName(tr("Dictation Stopped"));
    // Closing the alert also clears the controller's message, so the error does not stay set after
    // the user has seen it.
    connect(box, &QMessageBox::finished, this, [this] {
        if (m_dictation)
            m_dictation->clearErrorMessage();
    });
    m_dictationAlert = box;
    // open() returns at once, unlike exec(), so no nested event loop runs inside the controller's
    // signal.
    box->open();
}

// --- The assistant menu ---------------------------------------------------------------------------------

void PanelAssistantControls::refreshAssistantButton()
{
    QToolButton *button = m_places.assistantButton;
    if (!button)
        return;
    const auto action = m_actions->aiAction();
    // Tidying a dictation shows its progress on the offer's own button. This one is still disabled
    // then, as one action runs at a time.
    const bool showsProgress = action && *action != PanelAssistantActions::AIAction::tidyDictation;
    button->setIcon(showsProgress ? QIcon() : sparklesIcon(secondaryColor(button)));
    button->setText(showsProgress ? kBusy : QString());
    button->setToolTip(m_actions->menuHelpText());
    button->setEnabled(!action);
    // Set last, when icon, text and tooltip are up to date, so the button does not appear with old
    // contents.
    button->setVisible(m_actions->showsAIMenu());
}

void PanelAssistantControls::rebuildMenu()
{
    // Actions the menu owns are deleted here, so no pointer to an entry may be kept from one
    // rebuild to the next.
    m_menu->clear();
    NoteAssistant &assistant = m_actions->assistant();
    if (assistant.availability().isAvailable()) {
        // The key itself belongs to the panel; the menu only shows it.
        QString suggestTitle = tr("Suggest Description & Type");
        suggestTitle.replace(QLatin1Char('&'), QStringLiteral("&&")); // a literal ampersand, not a mnemonic
        // Qt sets the part after the tab in the shortcut column without registering a key, so the
        // panel's own shortcut does not become ambiguous.
        m_menu->addAction(suggestTitle + QLatin1Char('\t')
                              + ShortcutText::displayString(QStringLiteral("s"), Qt::ControlModifier | Qt::AltModifier),
                          this, &PanelAssistantControls::suggest);
        m_menu->addAction(tr("Tidy Up Text"), this, [this] {
            // False means the rewrite could not start, because an action is running or there is no
            // editor. The beep is then the only sign the user gets.
            if (!m_actions->startRewrite(PanelAssistantActions::AIAction::tidy))
                refuse();
        });
        m_menu->addAction(tr("Expand Points into Note"), this, [this] {
            if (!m_actions->startRewrite(PanelAssistantActions::AIAction::expand))
                refuse();
        });
        m_menu->addSeparator();
        // A disabled entry serves as a line of information: it can be read but not chosen.
        m_menu->addAction(m_actions->routeText())->setEnabled(false);
    } else {
        // A copy, since replace() below changes the string in place. The doubled ampersands keep
        // the reason's own ones visible.
        QString reason = assistant.availability().text();
        m_menu->addAction(reason.replace(QLatin1Char('&'), QStringLiteral("&&")))->setEnabled(false);
        m_menu->addAction(tr("Open Note Panel Settings\u2026"), this, [this] {
            // The handler is optional; without one the entry does nothing.
            if (openSettings)
                openSettings();
        });
    }
}

void PanelAssistantControls::suggest()
{
    if (!m_actions->suggestShortcut())
        refuse();
}

void PanelAssistantControls::refreshTidyOffer()
{
    if (!m_tidyOffer)
        return;
    const auto candidate = m_actions->tidyDictationCandidate();
    const auto action = m_actions->aiAction();
    // An empty optional compares unequal to a value, so this is false when no action runs.
    const bool tidying = action == PanelAssistantActions::AIAction::tidyDictation;
    m_tidyButton->setIcon(tidying ? QIcon() : sparklesIcon(m_tidyOffer->palette().color(QPalette::Highlight)));
    m_tidyButton->setText(tidying ? kBusy + QLatin1Char(' ') + tr("Tidy") : tr("Tidy"));
    m_tidyButton->setEnabled(!action);
    // Another action, such as expanding, blocks Tidy but not Dismiss. While the dictation itself
    // is being tidied, its offer has to stay until the answer is in.
    m_tidyDismiss->setEnabled(!tidying);
    // The candidate survives while it is tidied, so the busy sign remains visible. applyRewrite
    // then clears the dictation, and the offer fades out.
    m_tidyOfferFade->setShown(candidate.has_value());
}

// --- Review card and error status ---------------------------------------------------------------------------

void PanelAssistantControls::showReviewCard()
{
    const auto &pending = m_actions->pendingSuggestion();
    if (!pending) {
        if (m_reviewCard) {
            // Hiding calls dismissSuggestion, which returns at once because nothing is pending any
            // more.
            m_reviewCard->hide();
            // Deleted later, because this can run inside a click on one of the card's own buttons
            // or inside its hide event.
            m_reviewCard->deleteLater();
        }
        return;
    }
    if (m_reviewCard) {
        // Rebuilt to show only what still waits.
        QFrame *old = m_reviewCard;
        m_reviewCard = nullptr;
        // Cleared before hide(). Otherwise taking down the old card would dismiss the suggestion
        // that the new one is about to show. The cast holds because a ReviewCard is all that is
        // stored in m_reviewCard.
        static_cast<ReviewCard *>(old)->onHide = nullptr;
        old->hide();
        old->deleteLater();
    }
    auto *card = new ReviewCard(m_places.assistantButton, Qt::Popup);
    card->setAccessibleName(tr("The assistant suggests"));
    card->setFrameShape(QFrame::StyledPanel);
    // The fixed width makes long values wrap and the card grow downwards.
    card->setFixedWidth(340);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *heading = new QLabel(tr("The assistant suggests"), card);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);

    // Adds a question, the proposed value and its Apply button. A click changes the pending
    // suggestion, whose signal comes back to showReviewCard, so the card is replaced or closed
    // without any work in the button.
    const auto section = [&](const QString &question, const QString &value, auto apply) {
        auto *caption = new QLabel(question, card);
        column->addWidget(caption);
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *label = new QLabel(value, card);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(label, 1);
        auto *applyButton = new QPushButton(tr("Apply"), card);
        applyButton->setAccessibleName(tr("Apply %1").arg(value));
        connect(applyButton, &QPushButton::clicked, m_actions, apply);
        row->addWidget(applyButton);
        column->addLayout(row);
    };
    if (pending->outcome.pendingDescription)
        section(tr("Replace existing description?"), *pending->outcome.pendingDescription,
                &PanelAssistantActions::applyPendingDescription);
    if (pending->outcome.pendingNoteTypeID) {
        // The user is shown the type's name, not its id. An id that cannot be resolved gets no
        // section.
        if (const auto type = NoteCreationPanel::noteType(*pending->outcome.pendingNoteTypeID, m_panel.settings()))
            section(tr("Change the note type?"), type->name(), &PanelAssistantActions::applyPendingNoteType);
    }
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *done = new QPushButton(tr("Done"), card);
    // Done just hides the card; its hide event then dismisses whatever has not been applied.
    connect(done, &QPushButton::clicked, card, &QWidget::hide);
    bottom->addWidget(done);
    column->addLayout(bottom);

    card->onHide = [actions = QPointer<PanelAssistantActions>(m_actions)] {
        if (actions)
            actions->dismissSuggestion();
    };
    m_reviewCard = card;
    // Sizes the card to its contents first, because its width is needed for the position below.
    card->adjustSize();
    // Lines up the right edges, four pixels under the button. For a button 28 wide and the card's
    // 340, the card starts 312 pixels to the left of the button's own left edge.
    if (QWidget *anchor = m_places.assistantButton)
        card->move(anchor->mapToGlobal(QPoint(anchor->width() - card->width(), anchor->height() + 4)));
    card->show();
}

void PanelAssistantControls::refreshErrorStatus()
{
    if (!m_errorStatus)
        return;
    const auto &message = m_actions->aiErrorMessage();
    // Without a message the label is emptied as well as hidden, so old text does not show up
    // again.
    m_errorLabel->setText(message.value_or(QString()));
    m_errorStatus->setVisible(message.has_value());
    // A cleared message is not announced, as there is nothing to read out.
    if (message) {
        // Told to a screen reader the way a status line is, without moving its focus either.
        QAccessibleEvent event(m_errorLabel, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace quillane
