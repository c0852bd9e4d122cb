#include "app/panel/NoteCreationPanelView.h"
#include "app/panel/NotePanelContent.h"
#include "app/widgets/MiddleElidedLabel.h"

#include "app/panel/NoteCreationPanel.h"
#include "app/panel/NotePanelSession.h"
#include "app/settings/AppSettings.h"
#include "app/storage/DraftStore.h"
#include "app/storage/NoteDraft.h"
#include "app/widgets/FieldChrome.h"
#include "app/widgets/KeyboardToolbar.h"
#include "app/widgets/StatusLabel.h"
#include "app/widgets/ToolbarButtonChrome.h"
#include "app/widgets/Transition.h"
#include "platform/core/Clock.h"
#include "platform/core/TimerFactory.h"
#include "platform/core/VisibleText.h"
#include "tests/app/panel/FakeNoteFolderLister.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeAccessibilitySettings.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeTimerFactory.h"
#include <QGraphicsOpacityEffect>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;
using Panel = NoteCreationPanel;

// A panel and its widgets in a window of their own, with fake time and folders.
class NoteCreationPanelViewTest : public ::testing::Test
{
protected:
    void open(const NoteType &type, const QString &root = u"/matters/013456 - SMITH John - Estate of"_s)
    {
        settings->setDefaultNoteType(type);
        lister->setEntries(root, {u"2026-01-08 01 File Note.pdf"_s, u"2026-01-08 02 Advice.pdf"_s});
        session = std::make_unique<NotePanelSession>(MatterContext(QUrl::fromLocalFile(root), QUrl::fromLocalFile(root),
                                                                   u"013456"_s, u"SMITH John"_s, u"Estate of"_s),
                                                     std::nullopt, prefill, store);
        QObject::connect(session.get(), &NotePanelSession::saveRequested,
                         [this](const NotePanelSubmission &s) { submissions.append(s); });
        QObject::connect(session.get(), &NotePanelSession::cancelRequested, [this] { ++cancels; });
        Panel::Services services;
        services.settings = settings.get();
        services.clock = &clock;
        services.timers = &timers;
        services.lister = lister;
        services.listSubfolders = [](const QUrl &) { return QList<QUrl>{}; };
        panel = std::make_unique<Panel>(std::nullopt, *session, services);
        NoteCreationPanelView::Controls controls = NoteCreationPanelView::defaultControls();
        accessibility.setReduceMotion(reduceMotion);
        controls.accessibility = &accessibility;
        view = std::make_unique<NoteCreationPanelView>(*panel, controls);
        view->beep = [this] { ++beeps; };
        view->resize(560, 700);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        if (settleFocus)
            timers.advanceMs(Panel::bodyFocusDelayMs);
    }

    QWidget *focused() const { return QApplication::focusWidget(); }

    testsupport::TempDir dir;
    FakeClock clock{QDateTime(QDate(2026, 1, 8), QTime(10, 42, 37))};
    DraftStore store{dir.filePath(u"drafts.json"_s), &clock};
    FakePreferenceStore defaults;
    std::unique_ptr<AppSettings> settings = std::make_unique<AppSettings>(defaults, nullptr);
    FakeTimerFactory timers{clock};
    // Rows and outlines change at once unless a test asks for motion (set in open()).
    FakeAccessibilitySettings accessibility;
    bool reduceMotion = true;
    NotePanelPrefill prefill;
    // Whether open() lets the panel's own focus step run before the test goes on.
    bool settleFocus = true;
    std::shared_ptr<FakeNoteFolderLister> lister = std::make_shared<FakeNoteFolderLister>();
    std::unique_ptr<NotePanelSession> session;
    std::unique_ptr<Panel> panel;
    std::unique_ptr<NoteCreationPanelView> view;
    QList<NotePanelSubmission> submissions;
    int cancels = 0;
    int beeps = 0;
};

TEST_F(NoteCreationPanelViewTest, BodyTakesTheFocusAndReturnWalksTheFieldsInOrder)
{
    open(NoteType::telephoneAttendance());
    EXPECT_EQ(focused(), view->bodyTextView());

    view->descriptionField()->setFocus();
    QTest::keyClicks(view->descriptionField(), u"Call with agent"_s);
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(focused(), view->telephoneField());
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(focused(), view->callWithField());
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(focused(), view->durationField());
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(focused(), view->bodyTextView());
    EXPECT_TRUE(submissions.isEmpty()); // Return never saves
    // Tab from the last field reaches the body as Return does: the toolbar between holds no stop.
    view->durationField()->setFocus();
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), view->bodyTextView());

    // Shift+Tab in the body goes back to the description.
    QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), view->descriptionField());

    panel->setSelectedNoteType(NoteType::conferenceNote());
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(focused(), view->attendeesField());
}

// Keys typed at once: Shift+Tab as the panel opens takes them to the description, and the body's
// first step doesn't take the rest back.
TEST_F(NoteCreationPanelViewTest, AFieldReachedBeforeTheBodysFirstStepKeepsTheKeys)
{
    settleFocus = false;
    open(NoteType::fileNote(), u"/matters/013456 - SMITH John - Estate of"_s);
    QTest::keyClick(view->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClicks(focused(), u"Call"_s);
    timers.advanceMs(Panel::bodyFocusDelayMs);
    QTest::keyClicks(focused(), u"ed"_s);
    EXPECT_EQ(panel->noteDescription().toStdString(), "Called");
    EXPECT_TRUE(panel->bodyText().isEmpty());
    EXPECT_EQ(focused(), view->descriptionField());
}

TEST_F(NoteCreationPanelViewTest, KeysFromTheMomentThePanelIsActiveGoToTheEndOfTheBody)
{
    // The window manager hands the panel the keyboard before the panel's own focus step has run;
    // the window passes what is typed then to its focus widget.
    settleFocus = false;
    const QString folder = u"/matters/013456 - SMITH John - Estate of"_s;
    const struct
    {
        const char *name;
        std::optional<QString> prefill;
        QString draft;
        QString expected;
    } cases[] = {
        {"new", std::nullopt, QString(), u"Noted."_s},
        {"prefilled", u"Called at ten.\n\nlabor."_s, QString(), u"Called at ten.\n\nlabor.Noted."_s},
        {"restored draft", std::nullopt, u"Recovered."_s, u"Recovered.Noted."_s},
    };
    for (const auto &c : cases) {
        prefill.bodyText = c.prefill;
        if (!c.draft.isEmpty()) {
            NoteDraft draft;
            draft.contextSavePath = folder;
            draft.noteTypeID = NoteType::fileNote().id();
            draft.bodyText = c.draft;
            draft.customDate = clock.now();
            draft.updatedAt = clock.now();
            ASSERT_TRUE(store.saveDraftNow(draft));
        }
        open(NoteType::fileNote(), folder);
        // No spaces: in a panel where a button had the keyboard, one would press it.
        for (const char key : QByteArrayLiteral("Noted."))
            QTest::keyClick(view->windowHandle(), key);
        EXPECT_EQ(panel->bodyText().toStdString(), c.expected.toStdString()) << c.name;
        // The panel's later step keeps the body where it is.
        timers.advanceMs(Panel::bodyFocusDelayMs);
        EXPECT_EQ(focused(), view->bodyTextView()) << c.name;
        view.reset();
        panel.reset();
        session.reset();
        ASSERT_TRUE(store.clearDraftNow(folder, std::nullopt));
    }
}

TEST_F(NoteCreationPanelViewTest, CtrlDigitsPickATypeAndBeepBeyondTheList)
{
    open(NoteType::fileNote());
    const QList<NoteType> types = panel->visibleNoteTypes();
    QTest::keyClick(focused(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(panel->selectedNoteType(), types.at(1));
    EXPECT_EQ(view->typePicker()->currentText(), types.at(1).name());
    EXPECT_EQ(beeps, 0);

    QSet<QUuid> hidden;
    for (const NoteType &t : NoteType::allBuiltIns())
        hidden.insert(t.id());
    hidden.remove(NoteType::fileNote().id());
    settings->setHiddenNoteTypeIDs(hidden);
    QTest::keyClick(focused(), Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(beeps, 1);

    QTest::keyClick(focused(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(panel->selectedNoteType(), NoteType::fileNote());
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier); // File Note: no participants
    EXPECT_EQ(beeps, 2);
    QTest::keyClick(focused(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(view->formatPicker()->currentData().toInt(), int(panel->noteOutputFormat()));
    QTest::keyClick(focused(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier); // no assistant yet
    EXPECT_EQ(beeps, 3);

    view->descriptionField()->setFocus();
    QTest::keyClick(focused(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(focused() == view->dateFocusTarget() || view->dateFocusTarget()->isAncestorOf(focused()));
    EXPECT_FALSE(panel->focusedField());
}

TEST_F(NoteCreationPanelViewTest, FormattingGuideOpensAndClosesWithItsButton)
{
    open(NoteType::fileNote());
    QToolButton *guide = testsupport::childNamed<QToolButton>(*view, u"Formatting guide"_s);
    ASSERT_TRUE(guide);
    guide->click();
    EXPECT_TRUE(view->isFormattingPopoverShown());
    QLabel *heading = nullptr;
    for (QLabel *label : view->findChildren<QLabel *>())
        if (label->text() == u"Formatting"_s)
            heading = label;
    ASSERT_TRUE(heading);
    EXPECT_TRUE(heading->isVisible());
    view->setFormattingPopoverShown(false);
    EXPECT_FALSE(heading->isVisible());
}

// A save held by a folder that isn't answering: after a while the panel says so, and Escape or
// its Cancel, now Close, puts the panel away.
TEST_F(NoteCreationPanelViewTest, AHeldSaveIsToldAndEscapeOrTheCloseButtonPutsThePanelAway)
{
    open(NoteType::fileNote());
    QTest::keyClicks(view->bodyTextView(), u"Rang the agent"_s);
    session->setSaving(true);
    QTest::keyClick(view->bodyTextView(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(view->heldSaveNotice()->isVisible());
    EXPECT_EQ(view->cancelButton()->text(), u"Cancel"_s);

    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "the button" : "Escape");
        cancels = 0;
        session->setSaveHeld(true);
        EXPECT_TRUE(view->heldSaveNotice()->isVisible());
        EXPECT_TRUE(view->heldSaveNotice()->accessibleName().contains(u"isn't answering"_s));
        EXPECT_EQ(view->cancelButton()->text(), u"Close"_s);
        EXPECT_TRUE(view->cancelButton()->isEnabled());
        if (byButton)
            view->cancelButton()->click();
        else
            QTest::keyClick(view->bodyTextView(), Qt::Key_Escape);
        EXPECT_EQ(cancels, 1);
        EXPECT_FALSE(view->openConfirmation());
        // The save answered after all: the panel is as before.
        session->setSaveHeld(false);
        EXPECT_FALSE(view->heldSaveNotice()->isVisible());
        EXPECT_EQ(view->cancelButton()->text(), u"Cancel"_s);
    }
}

TEST_F(NoteCreationPanelViewTest, WhileASaveRunsTheFieldsAreReadOnlyButStillReadAndAFailedSaveGivesThemBack)
{
    open(NoteType::telephoneAttendance());
    QTest::keyClicks(view->bodyTextView(), u"First sentence."_s);
    QTest::keyClick(view->bodyTextView(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(submissions.size(), 1);
    session->setSaving(true);
    auto *body = qobject_cast<QTextEdit *>(view->bodyTextView());
    ASSERT_TRUE(body);
    const QList<QLineEdit *> fields{view->descriptionField(), view->telephoneField(), view->callWithField(),
                                    view->durationField()};
    // Typed after Ctrl+Return, into the body and into each field, with the keyboard still there.
    QTest::keyClicks(body, u" Typed after Save."_s);
    EXPECT_TRUE(body->hasFocus());
    for (QLineEdit *field : fields) {
        field->setFocus();
        EXPECT_TRUE(field->hasFocus()) << field->accessibleName().toStdString();
        QTest::keyClicks(field, u"12"_s);
        EXPECT_TRUE(field->text().isEmpty()) << field->accessibleName().toStdString();
    }
    EXPECT_EQ(panel->bodyText(), u"First sentence."_s);
    EXPECT_EQ(body->toPlainText(), u"First sentence."_s);
    EXPECT_TRUE(body->isReadOnly());
    QAccessibleInterface *readBody = QAccessible::queryAccessibleInterface(body);
    ASSERT_TRUE(readBody);
    EXPECT_TRUE(readBody->state().readOnly);
    EXPECT_EQ(readBody->textInterface()->text(0, readBody->textInterface()->characterCount()), u"First sentence."_s);
    EXPECT_FALSE(view->typePicker()->isEnabled());
    EXPECT_FALSE(view->formatPicker()->isEnabled());

    // The save failed: the fields take the keys again, and the words are still there.
    session->setSaving(false);
    body->setFocus();
    body->moveCursor(QTextCursor::End);
    QTest::keyClicks(body, u" Typed after."_s);
    EXPECT_EQ(panel->bodyText(), u"First sentence. Typed after."_s);
    QTest::keyClicks(view->descriptionField(), u"Agent"_s);
    EXPECT_EQ(panel->noteDescription(), u"Agent"_s);
    EXPECT_TRUE(view->typePicker()->isEnabled());
}

TEST_F(NoteCreationPanelViewTest, EscapeAndCtrlWAskBeforeDiscardingUnsavedText)
{
    open(NoteType::fileNote());
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1); // nothing typed: closes at once
    EXPECT_FALSE(view->openConfirmation());

    QTest::keyClicks(view->bodyTextView(), u"Unsaved"_s);
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        QTest::keyClick(view->bodyTextView(), key, modifiers);
        QMessageBox *box = view->openConfirmation();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), u"Discard this note?"_s);
        QAbstractButton *keep = nullptr;
        for (QAbstractButton *b : box->buttons())
            if (b->text() == u"Keep Editing"_s)
                keep = b;
        ASSERT_TRUE(keep);
        keep->click();
        QCoreApplication::processEvents();
        view->activateWindow(); // as the window manager does when the dialog closes
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        EXPECT_EQ(cancels, 1);
        EXPECT_EQ(panel->bodyText(), u"Unsaved"_s);
    }

    QTest::keyClick(view->bodyTextView(), Qt::Key_Escape);
    QMessageBox *box = view->openConfirmation();
    ASSERT_TRUE(box);
    for (QAbstractButton *b : box->buttons())
        if (b->text() == u"Discard Note"_s)
            b->click();
    EXPECT_EQ(cancels, 2);
}

// When the question closes, the window manager may give the keyboard to another window (the tray's
// stand-in when no tray host runs) or to none: the panel takes it back to the field it came from.
TEST_F(NoteCreationPanelViewTest, KeepEditingGivesTheKeyboardBackToTheFieldThatHadIt)
{
    open(NoteType::fileNote());
    QWidget launcher;
    launcher.resize(200, 100);
    launcher.show();
    struct Case
    {
        QWidget *field;
        std::optional<Panel::FocusField> focusedField;
        bool bodyFocused;
    } cases[] = {
        {view->descriptionField(), Panel::FocusField::description, false},
        {view->bodyTextView(), std::nullopt, true},
    };
    for (const Case &c : cases) {
        c.field->setFocus();
        QTest::keyClicks(c.field, u"Unsaved"_s);
        QTest::keyClick(c.field, Qt::Key_Escape);
        QMessageBox *box = view->openConfirmation();
        ASSERT_TRUE(box);
        launcher.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&launcher));
        QAbstractButton *keep = nullptr;
        for (QAbstractButton *b : box->buttons())
            if (b->text() == u"Keep Editing"_s)
                keep = b;
        ASSERT_TRUE(keep);
        keep->click();
        EXPECT_TRUE(testsupport::waitUntil([&] { return focused() == c.field; }))
            << (focused() ? focused()->metaObject()->className() : "nothing");
        EXPECT_EQ(panel->focusedField(), c.focusedField);
        EXPECT_EQ(panel->isBodyFocused(), c.bodyFocused);
    }
    EXPECT_EQ(cancels, 0);
}

// The rows a note type brings move in and fade in over 0.2 s and leave the same way, and the body's
// outline eases into its focused look over 0.15 s; the fields take keys all along. With Reduce
// Motion every change is instant.
TEST_F(NoteCreationPanelViewTest, RowsMoveAndFadeAndTheBodyOutlineEasesUnlessMotionIsReduced)
{
    reduceMotion = false;
    open(NoteType::telephoneAttendance());
    QWidget *telephone = view->telephoneRow();
    const int fullHeight = telephone->sizeHint().height();
    const auto opacity = [](QWidget *row) {
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(row->graphicsEffect());
        return fade ? fade->opacity() : 1.0;
    };

    panel->setSelectedNoteType(NoteType::fileNote());
    EXPECT_TRUE(telephone->isVisible());
    timers.advanceMs(NoteCreationPanelView::rowTransitionMs / 2);
    EXPECT_GT(telephone->maximumHeight(), 0);
    EXPECT_LT(telephone->maximumHeight(), fullHeight);
    EXPECT_GT(opacity(telephone), 0.05);
    EXPECT_LT(opacity(telephone), 0.95);
    view->descriptionField()->setFocus();
    QTest::keyClicks(view->descriptionField(), u"Call"_s);
    EXPECT_EQ(panel->noteDescription(), u"Call"_s) << "typing goes on while rows move";
    timers.advanceMs(NoteCreationPanelView::rowTransitionMs);
    EXPECT_FALSE(telephone->isVisible());
    EXPECT_EQ(telephone->graphicsEffect(), nullptr);

    QWidget *attendees = view->attendeesRow();
    panel->setSelectedNoteType(NoteType::meetingNote());
    EXPECT_TRUE(attendees->isVisible());
    EXPECT_EQ(attendees->maximumHeight(), 0);
    timers.advanceMs(NoteCreationPanelView::rowTransitionMs + Transition::frameMs);
    EXPECT_EQ(attendees->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_DOUBLE_EQ(opacity(attendees), 1.0);

    FieldChrome *body = nullptr;
    for (QWidget *w = view->bodyTextView(); w && !body; w = w->parentWidget())
        body = qobject_cast<FieldChrome *>(w);
    ASSERT_TRUE(body);
    view->bodyTextView()->setFocus();
    ASSERT_TRUE(body->isFocused());
    EXPECT_NE(body->drawnOutlineColor(), body->outlineColor());
    timers.advanceMs(NoteCreationPanelView::bodyFocusTransitionMs / 2);
    EXPECT_GT(body->drawnOutlineWidth(), FieldChrome::outlineFor(false, false, false).width);
    EXPECT_LT(body->drawnOutlineWidth(), body->outline().width);
    timers.advanceMs(NoteCreationPanelView::bodyFocusTransitionMs);
    EXPECT_EQ(body->drawnOutlineColor(), body->outlineColor());

    accessibility.setReduceMotion(true);
    panel->setSelectedNoteType(NoteType::telephoneAttendance());
    EXPECT_FALSE(attendees->isVisible());
    EXPECT_TRUE(telephone->isVisible());
    EXPECT_EQ(telephone->maximumHeight(), QWIDGETSIZE_MAX);
    view->descriptionField()->setFocus();
    EXPECT_EQ(body->drawnOutlineColor(), body->outlineColor());
}

TEST_F(NoteCreationPanelViewTest, PreviewFollowsEachKeystroke)
{
    settings->setOutputFormat(OutputFormat::both);
    open(NoteType::telephoneAttendance());
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->previewIncrement() == 3; }));
    view->descriptionField()->setFocus();
    QTest::keyClicks(view->descriptionField(), u"Call with agent"_s);
    EXPECT_EQ(view->previewLabel()->accessibleName(),
              u"Will be saved as 2026-01-08 03 Telephone Attendance - Call with agent.pdf"_s);
    EXPECT_TRUE(view->previewLabel()->text().endsWith(u"Call with agent.pdf  (+ .md)"_s));
}

TEST_F(NoteCreationPanelViewTest, UnscannableFolderShowsTheDashInThePreview)
{
    settings->setOutputFormat(OutputFormat::both);
    lister->setUnreadable(u"/matters/Locked"_s);
    open(NoteType::telephoneAttendance(), u"/matters/Locked"_s);
    lister->setUnreadable(u"/matters/Locked"_s);
    panel->setNoteDescription(u"Call with agent"_s);
    panel->refreshNextNumberPreview();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->previewIncrement(); }));
    view->resize(900, 700);
    QCoreApplication::processEvents();
    panel->setNoteDescription(u"Call with agent "_s);
    panel->setNoteDescription(u"Call with agent"_s);
    EXPECT_EQ(view->previewLabel()->text(), u"2026-01-08 \u2014 Telephone Attendance - Call with agent.pdf  (+ .md)"_s);
}

// Where each part of a label's drawn line starts, from the left, as the label draws it: left to
// right, a right-to-left run within it in its own direction.
class DrawnLine
{
public:
    explicit DrawnLine(const MiddleElidedLabel *label) : m_text(label->elidedText()), m_layout(m_text, label->font())
    {
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        m_line = m_layout.createLine();
        m_line.setLineWidth(1e6);
        m_layout.endLayout();
    }
    QString text() const { return m_text; }
    // Without the isolates, which draw nothing.
    QString plainText() const { return QString(m_text).remove(QChar(0x2068)).remove(QChar(0x2069)); }
    // The left and right of the characters of `part` (its first occurrence) as drawn.
    std::pair<qreal, qreal> span(const QString &part) const
    {
        const qsizetype at = m_text.indexOf(part);
        if (at < 0)
            return {-1, -1};
        qreal left = 1e9;
        qreal right = -1e9;
        for (qsizetype i = at; i <= at + part.size(); ++i) {
            const qreal x = m_line.cursorToX(int(i));
            left = std::min(left, x);
            right = std::max(right, x);
        }
        return {left, right};
    }

private:
    QString m_text;
    QTextLayout m_layout;
    QTextLine m_line;
};

// Both lines are fitted to the room their rows have now, not when their text was set. The folder
// line is cut in the middle and stops at the Change button; the preview is cut at its head, so
// that the description and the extension stay in view, and a right-to-left description is drawn
// in its own direction without taking the number or the extension with it.
TEST_F(NoteCreationPanelViewTest, PreviewAndFolderLineFitTheirRowsAndIsolateRightToLeftText)
{
    settings->setOutputFormat(OutputFormat::both);
    open(NoteType::telephoneAttendance());
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->previewIncrement() == 3; }));
    MiddleElidedLabel *preview = view->previewLabel();
    MiddleElidedLabel *folder = view->destinationLabel();
    auto fitsItsLabel = [](MiddleElidedLabel *label) {
        return QFontMetricsF(label->font()).horizontalAdvance(label->elidedText()) <= label->contentsRect().width();
    };
    view->resize(view->minimumSizeHint().width(), 700);
    QCoreApplication::processEvents();
    panel->setNoteDescription(u"Call with the agent about the sale of the house"_s);
    view->resize(1400, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->elidedText(), preview->shownText());
    EXPECT_EQ(folder->elidedText(), folder->shownText());

    panel->setNoteDescription(u"About the sale of the house, the settlement and the estate: Call with agent"_s);
    view->resize(view->minimumSizeHint().width(), 700);
    QCoreApplication::processEvents();
    const DrawnLine cut(preview);
    EXPECT_TRUE(cut.text().startsWith(u'\u2026')) << cut.text().toStdString();
    EXPECT_TRUE(cut.plainText().endsWith(u"Call with agent.pdf  (+ .md)"_s)) << cut.text().toStdString();
    EXPECT_TRUE(preview->text().endsWith(cut.plainText().mid(1))) << "the name's end, whole";
    EXPECT_TRUE(fitsItsLabel(preview));
    EXPECT_TRUE(fitsItsLabel(folder));
    QToolButton *change = testsupport::childNamed<QToolButton>(*view, u"Change destination folder"_s);
    ASSERT_NE(change, nullptr);
    EXPECT_LE(folder->mapTo(view.get(), QPoint(folder->width(), 0)).x(), change->mapTo(view.get(), QPoint(0, 0)).x());

    // Drawn whole, and cut into the description.
    const QString hebrew = u"פגישה עם הלקוח 2"_s;
    view->resize(1400, 700);
    QCoreApplication::processEvents();
    panel->setNoteDescription(hebrew);
    EXPECT_EQ(preview->text(), u"2026-01-08 03 Telephone Attendance - פגישה עם הלקוח 2.pdf  (+ .md)"_s);
    EXPECT_EQ(preview->shownText(),
              u"2026-01-08 03 \u2068Telephone Attendance\u2069 - \u2068פגישה עם הלקוח 2\u2069.pdf  (+ .md)"_s);
    const DrawnLine whole(preview);
    EXPECT_EQ(whole.text(), preview->shownText());
    EXPECT_LT(whole.span(u"03"_s).second, whole.span(hebrew).first);
    EXPECT_LE(whole.span(hebrew).second, whole.span(u".pdf"_s).first);

    panel->setNoteDescription(hebrew.repeated(12));
    view->resize(view->minimumSizeHint().width(), 700);
    QCoreApplication::processEvents();
    const DrawnLine rtlCut(preview);
    EXPECT_TRUE(rtlCut.text().startsWith(u'\u2026'));
    EXPECT_TRUE(rtlCut.plainText().endsWith(preview->text().right(24))) << rtlCut.text().toStdString();
    const qsizetype extension = rtlCut.text().lastIndexOf(u".pdf"_s);
    ASSERT_GT(extension, 1);
    // Everything kept of the description, between the ellipsis and the extension.
    EXPECT_LE(rtlCut.span(rtlCut.text().mid(1, extension - 1)).second, rtlCut.span(u".pdf"_s).first);
    EXPECT_LT(rtlCut.span(u"\u2026"_s).second, rtlCut.span(u".pdf"_s).first);
}

TEST_F(NoteCreationPanelViewTest, BodyPlaceholderIsDrawnInThePlaceholderColour)
{
    open(NoteType::fileNote());
    QLabel *placeholder = nullptr;
    for (QLabel *label : view->findChildren<QLabel *>()) {
        if (label->text() == u"Enter your note\u2026"_s)
            placeholder = label;
    }
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isVisible());
    const QPalette palette = placeholder->palette();
    EXPECT_EQ(palette.color(placeholder->foregroundRole()), palette.color(QPalette::PlaceholderText));
    EXPECT_NE(palette.color(QPalette::PlaceholderText), palette.color(QPalette::Text));
}

TEST_F(NoteCreationPanelViewTest, InvalidDurationShowsTheHintAndGrowsThePanel)
{
    open(NoteType::fileNote());
    const double before = panel->calculatedHeight();
    view->durationField()->setFocus();
    QTest::keyClicks(view->durationField(), u"1e300"_s);
    EXPECT_TRUE(view->durationErrorLabel()->isVisible());
    EXPECT_EQ(view->durationErrorLabel()->text(), u"Try minutes (45), hours (1.5h or 1h 15m) or h:mm (1:15)."_s);
    EXPECT_EQ(panel->calculatedHeight(), before + 18);
    EXPECT_FALSE(view->saveButton()->isEnabled());
    view->durationField()->clear();
    QTest::keyClicks(view->durationField(), u"45"_s);
    EXPECT_FALSE(view->durationErrorLabel()->isVisible());
    EXPECT_EQ(panel->calculatedHeight(), before);
}

TEST_F(NoteCreationPanelViewTest, TypingThenQuittingKeepsTheDraftAndSavingRemovesIt)
{
    open(NoteType::fileNote());
    QTest::keyClicks(view->bodyTextView(), u"Typed words"_s);
    timers.advanceMs(1000);
    session->flushDraft()();
    auto draft = store.findDraft(session->context().savePath(), std::nullopt);
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->bodyText, u"Typed words"_s);

    QTest::keyClick(view->bodyTextView(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(submissions.size(), 1);
    EXPECT_EQ(submissions.first().bodyText, u"Typed words"_s);
}

TEST_F(NoteCreationPanelViewTest, EveryControlIsNamedAndReachableByTabOrItsAction)
{
    open(NoteType::telephoneAttendance());
    panel->setDurationText(u"1:05"_s);
    panel->setNoteDescription(u"Call"_s);
    QList<QWidget *> controls;
    for (QWidget *w : view->findChildren<QWidget *>()) {
        if (qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
            continue; // the editor inside the date field; the field itself is named
        const bool interactive = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
                                 || qobject_cast<QComboBox *>(w) || w == view->bodyTextView()
                                 || w == view->dateFocusTarget();
        if (interactive && w->isVisibleTo(view.get()) && w->window() == view.get())
            controls.append(w);
    }
    ASSERT_GT(controls.size(), 15);
    QSet<QWidget *> reached;
    view->descriptionField()->setFocus();
    for (int i = 0; i < 80; ++i) {
        reached.insert(focused());
        // The body takes plain Tab as text; the chain is walked past it as the focus chain does.
        if (focused() == view->bodyTextView()) {
            QWidget *next = focused()->nextInFocusChain();
            while (!((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()))
                next = next->nextInFocusChain();
            next->setFocus(Qt::TabFocusReason);
        } else
            QTest::keyClick(focused(), Qt::Key_Tab);
    }
    int toolbarButtons = 0;
    int toolbarStops = 0;
    for (QWidget *control : controls) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(accessible);
        const std::string name = accessible->text(QAccessible::Name).toStdString();
        EXPECT_FALSE(name.empty()) << control->metaObject()->className() << " " << control->objectName().toStdString()
                                   << " " << control->parentWidget()->metaObject()->className() << " "
                                   << control->toolTip().toStdString();
        if (qobject_cast<ToolbarButtonChrome *>(control)) {
            // The toolbar is one stop, as on any toolbar: the arrows walk its buttons, and a screen
            // reader presses each.
            ++toolbarButtons;
            toolbarStops += reached.contains(control) ? 1 : 0;
            QAccessibleActionInterface *actions = accessible->actionInterface();
            ASSERT_TRUE(actions) << name;
            EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction())) << name;
            continue;
        }
        const bool viaFocusProxyChild = reached.contains(control)
                                        || (control->focusProxy() && reached.contains(control->focusProxy()));
        EXPECT_TRUE(viaFocusProxyChild) << "not reached by Tab: " << control->metaObject()->className() << " " << name;
    }
    EXPECT_EQ(toolbarButtons, 5); // B, I, list, insert, guide: dictation and the assistant come with the assistant
    EXPECT_EQ(toolbarStops, 1);
}

// The body's toolbar by keyboard alone: F6 from the body, or Shift+Tab from the format picker that
// follows it, reaches it as one stop; the arrows walk it, Return presses, and a Space presses
// nothing, so it never starts a dictation. A screen reader hears a toolbar and the name of each
// button reached.
TEST_F(NoteCreationPanelViewTest, TheToolbarIsOneStopThatTheKeysWalkAndPress)
{
    open(NoteType::fileNote());
    // Dictation's place, shown as the assistant shows it; its click is what starts a dictation.
    QToolButton *dictation = view->dictationButton();
    dictation->show();
    QSignalSpy dictations(dictation, &QAbstractButton::clicked);
    KeyboardToolbar *toolbar = view->toolbar();
    QList<QAbstractButton *> buttons = toolbar->buttons();
    auto named = [&](const QString &name) -> QWidget * {
        for (QAbstractButton *b : buttons)
            if (b->accessibleName() == name)
                return b;
        return nullptr;
    };
    ASSERT_EQ(focused(), view->bodyTextView());
    QTest::keyClicks(focused(), u"Rang Amy"_s);
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);

    // What a screen reader reads as the toolbar's focused child after each key that lands in it.
    QStringList spoken;
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(toolbar);
    ASSERT_TRUE(bar);
    const QMetaObject::Connection listening = QObject::connect(
        qApp, &QApplication::focusChanged, [&](QWidget *, QWidget *now) {
            if (QAccessibleInterface *child = bar->focusChild(); child && buttons.contains(now))
                spoken << (child->state().focused ? child->text(QAccessible::Name) : u"(not focused)"_s);
        });
    const auto stopListening = qScopeGuard([&] { QObject::disconnect(listening); });
    // The button reached draws its focus: the window takes F6 for a keyboard user's move.
    view->setAttribute(Qt::WA_KeyboardFocusChange, false);
    QTest::keyClick(focused(), Qt::Key_F6);
    EXPECT_EQ(focused(), dictation);
    EXPECT_TRUE(view->testAttribute(Qt::WA_KeyboardFocusChange));
    // Space, typed as if into the note: refused, and no dictation.
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(dictations.size(), 0);
    EXPECT_EQ(beeps, 1);
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(dictations.size(), 1);
    QTest::keyClick(focused(), Qt::Key_Right);
    EXPECT_EQ(focused(), named(u"Bold"_s));
    // A button that changes the text keeps the keyboard: F6 goes back to the note, and from it
    // to that button again.
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(panel->bodyText().toStdString(), "**Rang Amy**");
    EXPECT_EQ(focused(), named(u"Bold"_s));
    QTest::keyClick(focused(), Qt::Key_F6);
    EXPECT_EQ(focused(), view->bodyTextView());
    QTest::keyClick(focused(), Qt::Key_F6);
    EXPECT_EQ(focused(), named(u"Bold"_s));
    QTest::keyClick(focused(), Qt::Key_Right);
    QTest::keyClick(focused(), Qt::Key_Right);
    EXPECT_EQ(focused(), named(u"Bulleted list"_s));
    // Space presses no button, whatever it acts on.
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(panel->bodyText().toStdString(), "**Rang Amy**");
    EXPECT_EQ(beeps, 2);
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(panel->bodyText().toStdString(), "- **Rang Amy**");
    EXPECT_EQ(focused(), named(u"Bulleted list"_s));
    QTest::keyClick(focused(), Qt::Key_End);
    EXPECT_EQ(focused(), named(u"Formatting guide"_s));
    QTest::keyClick(focused(), Qt::Key_Right); // the last stays the last
    EXPECT_EQ(focused(), named(u"Formatting guide"_s));
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_TRUE(view->isFormattingPopoverShown());
    view->setFormattingPopoverShown(false);
    EXPECT_EQ(spoken.join(u'|').toStdString(),
              "Dictate|Bold|Bold|Bold|Italic|Bulleted list|Bulleted list|Formatting guide");

    // Tab leaves for the format picker, Shift+Tab comes back to the button last reached, and on to
    // the body; F6 goes back to the body too.
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), view->formatPicker());
    QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), named(u"Formatting guide"_s));
    QTest::keyClick(focused(), Qt::Key_Home);
    EXPECT_EQ(focused(), dictation);
    QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), view->bodyTextView());
    QTest::keyClick(focused(), Qt::Key_F6);
    EXPECT_EQ(focused(), dictation);
    QTest::keyClick(focused(), Qt::Key_F6);
    EXPECT_EQ(focused(), view->bodyTextView());
    EXPECT_EQ(dictations.size(), 1);

    // A screen reader sees the buttons inside a toolbar.
    EXPECT_EQ(bar->role(), QAccessible::ToolBar);
    EXPECT_FALSE(bar->text(QAccessible::Name).isEmpty());
    QAccessibleInterface *bold = QAccessible::queryAccessibleInterface(named(u"Bold"_s));
    ASSERT_TRUE(bold && bold->parent());
    EXPECT_EQ(bold->parent()->role(), QAccessible::ToolBar);
}

// F6 pressed by mistake gives the keyboard to the toolbar, whose focus is faint: a key that types,
// typed there, presses no button and goes, with the keyboard, to the note, where its caret was. A
// Space is still refused, and a key with Ctrl is a command, not text.
TEST_F(NoteCreationPanelViewTest, KeysThatTypeOnTheToolbarGoToTheNoteWhereItsCaretWas)
{
    open(NoteType::fileNote());
    ASSERT_EQ(focused(), view->bodyTextView());
    QTest::keyClicks(focused(), u"Rang Amy"_s);
    QTest::keyClick(focused(), Qt::Key_Home);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(focused(), Qt::Key_Right);
    const struct
    {
        const char *keys;
        std::function<void()> type;
        QString body;
    } cases[] = {
        {"letters",
         [&] {
             QTest::keyClicks(focused(), u"a"_s);
             QTest::keyClicks(focused(), u"bc "_s);
         },
         u"Rang abc Amy"_s},
        {"Shift and a letter", [&] { QTest::keyClick(focused(), 'D', Qt::ShiftModifier); }, u"Rang abc DAmy"_s},
        {"a letter of another script",
         [&] { QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_Eacute, u"\u00E9"_s, Qt::NoModifier); },
         u"Rang abc D\u00E9Amy"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        QTest::keyClick(focused(), Qt::Key_F6);
        ASSERT_TRUE(view->toolbar()->hasFocusedButton());
        QTest::keyClick(focused(), Qt::Key_Left);
        QTest::keyClick(focused(), Qt::Key_Space);
        c.type();
        EXPECT_EQ(panel->bodyText().toStdString(), c.body.toStdString());
        EXPECT_EQ(focused(), view->bodyTextView());
    }
    EXPECT_EQ(beeps, int(std::size(cases)));

    QTest::keyClick(focused(), Qt::Key_F6);
    QTest::keyClick(focused(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(panel->bodyText().toStdString(), "Rang abc D\u00E9Amy");
    EXPECT_TRUE(view->toolbar()->hasFocusedButton());
}

// "Discard Draft…" had the keyboard and goes with the banner: what is typed after the discard, by
// mouse or by keyboard, is the note, after what the reset put in the body (the type's template),
// wherever the caret stood in the draft; the type stays.
TEST_F(NoteCreationPanelViewTest, DiscardingTheRestoredDraftHidesItsBannerAndGivesTheBodyTheKeyboard)
{
    const QString folder = u"/matters/013456 - SMITH John - Estate of"_s;
    settings->setTemplate(u"Attendance on client.\n\n"_s, NoteType::fileNote().id());
    const auto button = [](QWidget *parent, const QString &text) {
        for (QAbstractButton *b : parent->findChildren<QAbstractButton *>())
            if (b->text() == text)
                return b;
        return static_cast<QAbstractButton *>(nullptr);
    };
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "by mouse" : "by keyboard");
        NoteDraft draft;
        draft.contextSavePath = folder;
        draft.noteTypeID = NoteType::fileNote().id();
        draft.bodyText = u"Recovered"_s;
        draft.customDate = clock.now();
        draft.updatedAt = clock.now();
        ASSERT_TRUE(store.saveDraftNow(draft));
        open(NoteType::fileNote(), folder);
        ASSERT_TRUE(view->restoredDraftBanner()->isVisible());
        EXPECT_EQ(qobject_cast<QTextEdit *>(view->bodyTextView())->toPlainText(), u"Recovered"_s);
        QTest::keyClick(view->bodyTextView(), Qt::Key_Home, Qt::ControlModifier);

        const auto press = [byMouse](QAbstractButton *pressed) {
            if (byMouse) {
                QTest::mouseClick(pressed, Qt::LeftButton);
            } else {
                pressed->setFocus(Qt::TabFocusReason);
                QTest::keyClick(pressed, Qt::Key_Space);
            }
        };
        QAbstractButton *discard = button(view->restoredDraftBanner(), u"Discard Draft…"_s);
        ASSERT_TRUE(discard);
        press(discard);
        QMessageBox *box = view->openConfirmation();
        ASSERT_TRUE(box);
        QAbstractButton *confirm = button(box, u"Discard Draft"_s);
        ASSERT_TRUE(confirm);
        press(confirm);
        EXPECT_FALSE(view->restoredDraftBanner()->isVisible());
        EXPECT_EQ(panel->bodyText().toStdString(), "Attendance on client.\n\n");
        EXPECT_FALSE(store.findDraft(draft.contextSavePath, std::nullopt));

        // The window manager hands the panel the keyboard back as the question closes.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        EXPECT_EQ(focused(), view->bodyTextView());
        QTest::keyClicks(focused(), u"Rang Jane"_s);
        EXPECT_EQ(panel->bodyText().toStdString(), "Attendance on client.\n\nRang Jane");
        EXPECT_EQ(panel->selectedNoteType(), NoteType::fileNote());
        view.reset();
        panel.reset();
        session.reset();
        ASSERT_TRUE(store.clearDraftNow(folder, std::nullopt));
    }
}

TEST_F(NoteCreationPanelViewTest, InsertMenuListsTimeSnippetsAndTheEditor)
{
    open(NoteType::fileNote());
    emit view->insertMenu()->aboutToShow();
    QStringList titles;
    for (QAction *a : view->insertMenu()->actions())
        titles.append(a->isSeparator() ? u"-"_s : a->text());
    EXPECT_EQ(titles, (QStringList{u"Current Time"_s, u"-"_s, u"No snippets yet"_s, u"-"_s, u"Edit Snippets…"_s}));

    settings->setSnippets({{QUuid::createUuid(), QString(), u"For {client}"_s}});
    emit view->insertMenu()->aboutToShow();
    QAction *snippet = view->insertMenu()->actions().at(2);
    EXPECT_EQ(snippet->text(), u"Untitled Snippet"_s);
    view->bodyTextView()->setFocus();
    snippet->trigger();
    EXPECT_EQ(panel->bodyText(), u"For SMITH John"_s);
}

// Folder names a file system takes, which shown as they are would turn the header's folder line
// around or break it over two lines: the line, its tooltip and the matter number show them with
// those characters written out, to the eye and to a screen reader alike, as the title does.
TEST_F(NoteCreationPanelViewTest, TheHeaderWritesOutWhatActsOnTheTextInFolderNames)
{
    open(NoteType::fileNote());
    const QString root = u"/matters/013456\u2029 - SMITH \u202Etxt.exe - Estate of"_s;
    const QString inbox = u"/matters/Inbox \u202Etxt.exe"_s;
    const struct
    {
        const char *names;
        MatterContext context;
        QString line;
        QString spoken;
    } cases[] = {
        {"read from the folder's name",
         MatterContext(QUrl::fromLocalFile(root), QUrl::fromLocalFile(root + u"/Corr\u2028espondence"_s),
                       u"013456\u2029"_s, u"SMITH \u202Etxt.exe"_s, u"Estate\u2028of"_s),
         u"SMITH \\u202etxt.exe \u2013 Estate\\u2028of \u203A Corr\\u2028espondence"_s,
         u"Saving to SMITH \\u202etxt.exe \u2013 Estate\\u2028of \u203A Corr\\u2028espondence"_s},
        {"not read", MatterContext(QUrl::fromLocalFile(inbox), QUrl::fromLocalFile(inbox)),
         u"No matter number detected \u2014 saving to Inbox \\u202etxt.exe"_s,
         u"Warning: no matter number detected. Saving to Inbox \\u202etxt.exe"_s},
    };
    const auto visible = [](const QString &text) {
        return std::none_of(text.begin(), text.end(), VisibleText::actsOnText);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.names);
        session->changeContext(c.context);
        MiddleElidedLabel *line = view->destinationLabel();
        EXPECT_EQ(line->text(), c.line);
        EXPECT_TRUE(line->shownText().contains(c.line)) << line->shownText().toStdString();
        EXPECT_EQ(line->accessibleName(), c.spoken);
        EXPECT_TRUE(visible(line->toolTip())) << line->toolTip().toStdString();
        EXPECT_TRUE(visible(view->previewLabel()->toolTip())) << view->previewLabel()->toolTip().toStdString();
        for (const QLabel *label : view->findChildren<QLabel *>())
            EXPECT_TRUE(visible(label->text()) && visible(label->accessibleName())) << label->text().toStdString();
    }
}

TEST_F(NoteCreationPanelViewTest, DestinationMenuMarksTheCurrentFolderAndOffersOther)
{
    open(NoteType::fileNote());
    emit view->destinationMenu()->aboutToShow();
    const QList<QAction *> actions = view->destinationMenu()->actions();
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(actions.first()->text(), u"013456 - SMITH John - Estate of (matter folder)"_s);
    EXPECT_TRUE(actions.first()->isChecked());
    EXPECT_EQ(actions.last()->text(), u"Other…"_s);

    session->setSaving(true);
    QToolButton *change = testsupport::childNamed<QToolButton>(*view, u"Change destination folder"_s);
    ASSERT_TRUE(change);
    EXPECT_FALSE(change->isEnabled());
    EXPECT_EQ(view->saveButton()->text(), u"Saving…"_s);
    EXPECT_FALSE(view->saveButton()->isEnabled());
    session->setSaving(false);
    EXPECT_EQ(view->saveButton()->toolTip(), u"Write a note or a description first"_s);
    EXPECT_EQ(view->saveButton()->accessibleDescription(), u"unavailable: Write a note or a description first"_s);
}

TEST_F(NoteCreationPanelViewTest, ResetSizeShowsOnlyAfterTheUserResized)
{
    open(NoteType::fileNote());
    QToolButton *reset = testsupport::childNamed<QToolButton>(*view, u"Reset panel size"_s);
    ASSERT_TRUE(reset);
    EXPECT_FALSE(reset->isVisible());
    session->setHasManualSize(true);
    EXPECT_TRUE(reset->isVisible());
}

TEST_F(NoteCreationPanelViewTest, CalendarStaysOpenWhileADayIsPicked)
{
    open(NoteType::fileNote());
    view->toggleCalendarPopover();
    auto *calendar = view->findChild<QCalendarWidget *>();
    ASSERT_TRUE(calendar);
    ASSERT_TRUE(calendar->isVisible());
    emit calendar->clicked(QDate(2026, 1, 6));
    EXPECT_EQ(panel->customDate(), QDateTime(QDate(2026, 1, 6), QTime(10, 42)));
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_TRUE(panel->isDateChanged());
    view->toggleCalendarPopover();
    EXPECT_FALSE(calendar->isVisible());
}

TEST_F(NoteCreationPanelViewTest, WordCountAndFormattingStateShowInTheEditorRow)
{
    open(NoteType::fileNote());
    QLabel *count = nullptr;
    for (QLabel *label : view->findChildren<QLabel *>())
        if (label->text().endsWith(u"word"_s) || label->text().endsWith(u"words"_s) || label->text() == u"0 words"_s)
            count = label;
    ASSERT_TRUE(count);
    EXPECT_FALSE(count->isVisible());
    panel->setBodyText(u"one"_s);
    EXPECT_EQ(count->text(), u"1 word"_s);
    EXPECT_EQ(count->accessibleName(), u"1 word"_s);
    EXPECT_TRUE(count->isVisible());
    panel->setBodyText(u"one\ttwo\nthree"_s);
    EXPECT_EQ(count->text(), u"3 words"_s);

    QToolButton *bold = testsupport::childNamed<QToolButton>(*view, u"Bold"_s);
    ASSERT_TRUE(bold);
    view->updateFormattingState(true, false);
    EXPECT_TRUE(bold->isChecked());
    // Drawn with the toolbar's own chrome: the accent while on, a faint tint at rest.
    auto *chrome = qobject_cast<ToolbarButtonChrome *>(bold);
    ASSERT_TRUE(chrome);
    EXPECT_EQ(chrome->look().color, ToolbarButtonChrome::Look::Color::accent);
    view->updateFormattingState(false, false);
    EXPECT_EQ(chrome->look().color, ToolbarButtonChrome::Look::Color::primary);
}

TEST_F(NoteCreationPanelViewTest, ClosingTheContentWritesThePendingDraftFirst)
{
    settings->setDefaultNoteType(NoteType::fileNote());
    const QString root = u"/matters/Other"_s;
    session = std::make_unique<NotePanelSession>(MatterContext(QUrl::fromLocalFile(root), QUrl::fromLocalFile(root)),
                                                 std::nullopt, NotePanelPrefill{}, store);
    Panel::Services services;
    services.settings = settings.get();
    services.clock = &clock;
    services.timers = &timers;
    services.lister = lister;
    services.listSubfolders = [](const QUrl &) { return QList<QUrl>{}; };
    auto content = std::make_unique<NotePanelContent>(std::make_unique<Panel>(std::nullopt, *session, services),
                                                      NoteCreationPanelView::defaultControls());
    content->show();
    QTest::keyClicks(content->view().bodyTextView(), u"Half a thought"_s);
    content.reset();
    const auto draft = store.findDraft(root, std::nullopt);
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->bodyText, u"Half a thought"_s);
}

// Pictures of the panel for a person to look at; written only when asked for.
TEST_F(NoteCreationPanelViewTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set QUILLANE_SCREENSHOT_DIR to write screenshots";
    settings->setOutputFormat(OutputFormat::both);
    open(NoteType::telephoneAttendance());
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->previewIncrement() == 3; }));
    panel->setNoteDescription(u"Call with agent"_s);
    panel->setTelephoneNumber(u"0400 123 456"_s);
    panel->setCallDirection(CallDirection::incoming);
    panel->setCounterparty(u"Jane Smith (agent)"_s);
    panel->setDurationText(u"10"_s);
    panel->setBodyText(u"Agent rang about the **settlement** date.\n- Buyer wants *early* access\n- Keys on Friday"_s);
    view->resize(560, int(panel->calculatedHeight()));
    QTest::qWait(50);
    ASSERT_TRUE(view->grab().save(folder + u"/panel-telephone.png"_s));

    panel->setSelectedNoteType(NoteType::meetingNote());
    panel->setNoteDescription(u"Meeting re estate"_s);
    panel->setAttendeesText(u"John Smith, Ann Lee"_s);
    panel->setDurationText(u"1h 5"_s);
    timers.advanceMs(Panel::heightDelayMs);
    view->resize(560, int(panel->calculatedHeight()));
    QTest::qWait(50);
    ASSERT_TRUE(view->grab().save(folder + u"/panel-meeting.png"_s));

    // An empty File Note with a duration that can't be read.
    panel->setSelectedNoteType(NoteType::fileNote());
    panel->setBodyText({});
    panel->setNoteDescription({});
    panel->setDurationText(u"abc"_s);
    timers.advanceMs(Panel::heightDelayMs);
    view->resize(560, int(panel->calculatedHeight()));
    QTest::qWait(50);
    ASSERT_TRUE(view->grab().save(folder + u"/panel-empty.png"_s));
}

// The underline drawn under a body position, spelling's marks among them.
QTextCharFormat::UnderlineStyle underlineStyleAt(const QTextEdit *body, int position)
{
    const QTextBlock block = body->document()->findBlock(position);
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (position - block.position() >= range.start && position - block.position() < range.start + range.length)
            return range.format.underlineStyle();
    }
    return QTextCharFormat::NoUnderline;
}

TEST_F(NoteCreationPanelViewTest, BodyMarksMisspeltWordsOnceTheDictionaryHasLoaded)
{
    open(NoteType::telephoneAttendance());
    auto *body = qobject_cast<QTextEdit *>(view->bodyTextView());
    ASSERT_NE(body, nullptr);
    QTest::keyClicks(body, u"Client recieved the letter"_s);
    // The dictionary loads on a worker thread and the body is checked on the real timers.
    const auto underlineAt = [body](int position) { return underlineStyleAt(body, position); };
    EXPECT_TRUE(testsupport::waitUntil([&] { return underlineAt(9) == QTextCharFormat::WaveUnderline; }, 15000));
    EXPECT_EQ(underlineAt(2), QTextCharFormat::NoUnderline);
}

// ctest runs this once more under the LANG of each English region scripts/packages.txt installs a
// dictionary for, and once under en_ZW with a dictionary of the user's own for it that hunspell
// would load with no words in it (a blank line before the count).
TEST_F(NoteCreationPanelViewTest, BodyIsCheckedWithTheRegionsDictionaryOrSaysItIsNot)
{
    const QString region = qEnvironmentVariable("QUILLANE_TEST_SPELLING_REGION");
    if (region.isEmpty())
        GTEST_SKIP() << "ctest runs this under each region";
    const bool usable = region != u"en_ZW"_s;
    if (!usable) {
        const QDir folder(qEnvironmentVariable("ENCHANT_CONFIG_DIR"));
        ASSERT_TRUE(folder.mkpath(u"hunspell"_s));
        QFile::remove(folder.filePath(u"hunspell/en_ZW.aff"_s));
        ASSERT_TRUE(QFile::copy(u"/usr/share/hunspell/en_AU.aff"_s, folder.filePath(u"hunspell/en_ZW.aff"_s)));
        QFile dic(folder.filePath(u"hunspell/en_ZW.dic"_s));
        ASSERT_TRUE(dic.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dic.write("\n2\ncolour\nhouse\n");
    }
    open(NoteType::telephoneAttendance());
    auto *body = qobject_cast<QTextEdit *>(view->bodyTextView());
    ASSERT_NE(body, nullptr);
    const QString regional = region == u"en_US"_s ? u"color"_s : u"colour"_s;
    QTest::keyClicks(body, u"Client recieved the %1 chart"_s.arg(regional));
    const auto underlineAt = [body](int position) { return underlineStyleAt(body, position); };
    const auto *notice = view->findChild<QWidget *>(u"spellingNotice"_s);
    ASSERT_NE(notice, nullptr);
    if (usable) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return underlineAt(9) == QTextCharFormat::WaveUnderline; }, 15000));
        EXPECT_EQ(underlineAt(21), QTextCharFormat::NoUnderline) << regional.toStdString();
        QTextCursor inWord(body->document());
        inWord.setPosition(10);
        const QPoint point = body->cursorRect(inWord).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, body->viewport()->mapToGlobal(point));
        QApplication::sendEvent(body->viewport(), &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->actions().value(0)->text(), u"received"_s);
        menu->close();
        EXPECT_FALSE(notice->isVisible());
        return;
    }
    // Where spelling would show, once: the next panel of the run keeps quiet.
    ASSERT_TRUE(testsupport::waitUntil([&] { return notice->isVisible(); }, 15000));
    EXPECT_EQ(notice->accessibleName(), u"Spelling isn\u2019t checked: no dictionary could be loaded."_s);
    EXPECT_GT(notice->geometry().top(), body->geometry().top());
    EXPECT_EQ(underlineAt(9), QTextCharFormat::NoUnderline);
    EXPECT_EQ(QApplication::focusWidget(), body);
    if (const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR"); !folder.isEmpty()) {
        EXPECT_TRUE(view->grab().save(folder + u"/panel-no-dictionary.png"_s));
    }
    view.reset();
    open(NoteType::fileNote());
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(view->findChild<QWidget *>(u"spellingNotice"_s)->isVisible());
}

// The draft is the only copy of the text until the note is saved: a draft that can't be written is
// said in the panel, to the eye and to a screen reader, without taking the keyboard from the body,
// and the message goes once a draft is written again.
TEST_F(NoteCreationPanelViewTest, ADraftThatCannotBeWrittenIsSaidInThePanelUntilOneIs)
{
    // A folder in the drafts file's place: the store never writes over what it can't read.
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"drafts.json/inside"_s));
    open(NoteType::fileNote());
    StatusLabel *failure = view->draftWriteFailureLabel();
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isVisible());
    const double heightBefore = panel->calculatedHeight();

    const auto typeAndWait = [&](const QString &text) {
        QTest::keyClicks(focused(), text);
        timers.advanceMs(Panel::draftSaveDelayMs);
        store.waitForQueuedWork();
        QCoreApplication::processEvents();
    };
    typeAndWait(u"Rang Jane"_s);
    EXPECT_TRUE(failure->isVisible());
    EXPECT_TRUE(failure->accessibleName().contains(u"could not be kept as a draft"_s))
        << failure->accessibleName().toStdString();
    EXPECT_GT(panel->calculatedHeight(), heightBefore) << "the message takes room of its own";
    EXPECT_EQ(focused(), view->bodyTextView());
    if (const QString shots = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        view->grab().save(shots + u"/draft-write-failure.png"_s);
    }

    ASSERT_TRUE(QDir(dir.filePath(u"drafts.json"_s)).removeRecursively());
    typeAndWait(u" about the will"_s);
    EXPECT_FALSE(failure->isVisible());
    EXPECT_EQ(store.findDraft(session->context().savePath(), std::nullopt).value_or(NoteDraft{}).bodyText,
              u"Rang Jane about the will"_s);
}

} // namespace
