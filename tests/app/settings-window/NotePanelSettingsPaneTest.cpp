/*
 * Drives the note panel's settings pane through its own controls and checks both what is stored
 * and what is shown. The fixture builds one pane on first use, so later changes to the harness
 * settings must reach a pane that is already on screen. Editors and delete questions come back as
 * open sheets or alerts, which the tests answer by clicking their buttons. Covered are note types,
 * templates, snippets, date and billing formats and the assistant row, including text that must
 * survive a save unchanged.
 */
#include "app/settings-window/NotePanelSettingsPane.h"
#include "app/settings-window/SnippetEditorSheet.h"
#include "app/settings-window/TemplateEditorSheet.h"
#include "app/widgets/StatusLabel.h"
#include "platform/core/PreferenceFileStore.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"
#include "tests/support/TestSupport.h"

#include "Vellumcraft/LayoutConstants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace quillane;
using namespace Qt::StringLiterals;
using namespace quillane::testing;

namespace {

// Joins the labels in the order of the rows, so one string comparison checks names, order and
// count together. A standard string is returned so that googletest prints it legibly.
std::string texts(const QList<QCheckBox *> &boxes, bool checkedOnly = false)
{
    QStringList out;
    for (QCheckBox *box : boxes) {
        if (!checkedOnly || box->isChecked())
            out.append(box->text());
    }
    return out.join(", ").toStdString();
}

class NotePanelPaneTest : public ::testing::Test
{
protected:
    NotePanelSettingsPane &pane()
    {
        // The pane is made on the first call, so settings changed earlier are its starting state
        // and those changed later test its updates.
        if (!m_pane) {
            m_pane = std::make_unique<NotePanelSettingsPane>(harness.services());
            m_pane->appear();
        }
        return *m_pane;
    }
    void TearDown() override
    {
        // The pane is destroyed before the harness whose services it uses, and events still
        // waiting are handled while the harness exists.
        m_pane.reset();
        QCoreApplication::processEvents();
    }
    QCheckBox *box(const QString &name)
    {
        // Searches the rows that are listed at the moment and gives null for a type that is folded
        // away.
        for (QCheckBox *b : pane().builtInTypeBoxes()) {
            if (b->text() == name)
                return b;
        }
        return nullptr;
    }
    static void click(QMessageBox *alert, const QString &title)
    {
        // Matches the visible title exactly. If no button has that title nothing is clicked, and
        // the caller's later checks fail.
        for (QAbstractButton *b : alert->buttons()) {
            if (b->text() == title)
                b->click();
        }
    }

    SettingsHarness harness;
    std::unique_ptr<NotePanelSettingsPane> m_pane;
};

// The order counts, as the rows are compared in the sequence in which the pane lists them.
const std::string kLegalTypes =
    "File Note, Telephone Attendance, Conference Note, Advice Note, Capacity Note, Settlement Note";

TEST_F(NotePanelPaneTest, LegalShowsItsSixTypesAndFoldsTheOthers)
{
    EXPECT_EQ(texts(pane().builtInTypeBoxes()), kLegalTypes);
    EXPECT_EQ(texts(pane().builtInTypeBoxes(), true), kLegalTypes);
    // Six types are shown and nine folded, which gives the 15 rows expected after unfolding. The
    // nine appear unticked.
    EXPECT_EQ(pane().moreTypesLink()->text(), "Show 9 More Types");
    EXPECT_TRUE(pane().profileDefaultsButton()->isHidden());

    pane().moreTypesLink()->click();
    EXPECT_EQ(pane().builtInTypeBoxes().size(), 15);
    EXPECT_EQ(texts(pane().builtInTypeBoxes(), true), kLegalTypes);
    EXPECT_EQ(pane().moreTypesLink()->text(), "Show Fewer Types");
    // The list is folded again so that the checks below run on the short list, where an unticked
    // row could most easily vanish.
    pane().moreTypesLink()->click();

    // Unticking keeps the row; the profile's defaults come back with one button.
    box("Advice Note")->click();
    EXPECT_NE(box("Advice Note"), nullptr);
    EXPECT_FALSE(box("Advice Note")->isChecked());
    EXPECT_FALSE(pane().profileDefaultsButton()->isHidden());
    EXPECT_EQ(pane().profileDefaultsButton()->text(), "Use Legal Defaults");
    pane().profileDefaultsButton()->click();
    EXPECT_EQ(texts(pane().builtInTypeBoxes(), true), kLegalTypes);
    EXPECT_TRUE(pane().profileDefaultsButton()->isHidden());
    // Going back to the defaults must also clear the customised mark, not just tick the same six
    // boxes again.
    EXPECT_FALSE(harness.settings.noteTypesCustomised());
}

TEST_F(NotePanelPaneTest, TheLastVisibleTypeCantBeHidden)
{
    // mid(1) skips the first default, File Note. Hiding the other five leaves it as the last
    // visible type.
    for (const NoteType &type : NoteType::legalDefaults().mid(1))
        ASSERT_TRUE(harness.settings.hideNoteType(type.id()));
    EXPECT_FALSE(box("File Note")->isEnabled());
    EXPECT_EQ(box("File Note")->toolTip(), "At least one note type must stay visible");
    // A custom type counts as visible too, so with two types on offer File Note may be hidden
    // again.
    ASSERT_TRUE(harness.settings.addCustomNoteType("Mediation"));
    EXPECT_TRUE(box("File Note")->isEnabled());
}

TEST_F(NotePanelPaneTest, AddingCustomTypes)
{
    EXPECT_FALSE(pane().noCustomTypesLabel()->isHidden());
    // The first click opens the add row, which replaces the "no custom types" text and disables
    // the button for as long as the row is open.
    pane().addCustomTypeButton()->click();
    EXPECT_TRUE(pane().noCustomTypesLabel()->isHidden());
    EXPECT_FALSE(pane().addCustomTypeButton()->isEnabled());
    // No error means either that the name was added or that there was nothing to add, as with
    // blanks. Names are compared trimmed and without regard to case, and hidden built-in types
    // count as taken.
    const struct
    {
        const char *typed;
        std::optional<QString> error;
    } cases[] = {
        {"   ", std::nullopt},
        {"  telephone attendance \t", "A note type named “telephone attendance” already exists."},
        {"site inspection", "A note type named “site inspection” already exists."}, // hidden built-in
        {" Mediation ", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        pane().addCustomTypeButton()->setEnabled(true);
        // The add row is opened afresh for each case, because a refused name leaves it open and an
        // accepted one closes it.
        pane().startAddingNoteType();
        pane().newTypeField()->setText(c.typed);
        EXPECT_EQ(pane().addTypeButton()->isEnabled(), !QString(c.typed).trimmed().isEmpty());
        // Called directly, so the blank case is tried even though its Add button is disabled. It
        // must neither store anything nor show an error.
        pane().addNoteType();
        EXPECT_EQ(pane().addTypeError(), c.error);
        if (c.error) {
            EXPECT_FALSE(pane().addTypeWarning()->isHidden());
            // After a refusal the field keeps exactly what was typed, outer spaces and tab
            // included, so the user can correct it.
            EXPECT_EQ(pane().newTypeField()->text(), c.typed);
            pane().newTypeField()->setText("x"); // any change clears the message
            EXPECT_TRUE(pane().addTypeWarning()->isHidden());
        }
    }
    // Of the four names just " Mediation " was accepted, and it is stored without its outer
    // spaces.
    ASSERT_EQ(harness.settings.customNoteTypes().size(), 1);
    EXPECT_EQ(harness.settings.customNoteTypes().first().name(), "Mediation");
    EXPECT_FALSE(pane().isAddingNoteType());
    EXPECT_NE(pane().defaultTypePicker()->findText("Mediation"), -1);
}

TEST_F(NotePanelPaneTest, CustomTypesMoveUpAndDownAndEscapeClosesTheAddRow)
{
    for (const char *name : {"Mediation", "Site Visit", "Review"})
        ASSERT_TRUE(harness.settings.addCustomNoteType(name));
    // Buttons are looked up by accessible name before each use instead of being kept, since a move
    // may rebuild the rows.
    auto moveButton = [&](const QString &label) -> QPushButton * {
        for (QPushButton *b : pane().customTypesBox()->findChildren<QPushButton *>()) {
            if (b->isVisibleTo(pane().customTypesBox()) && b->accessibleName() == label)
                return b;
        }
        return nullptr;
    };
    auto names = [&] {
        QStringList out;
        for (const NoteType &t : harness.settings.customNoteTypes())
            out.append(t.name());
        return out.join(", ");
    };
    ASSERT_NE(moveButton("Move Mediation up"), nullptr);
    // The ends of the list have nowhere to go: the first type cannot move up, nor the last one
    // down.
    EXPECT_FALSE(moveButton("Move Mediation up")->isEnabled());
    EXPECT_FALSE(moveButton("Move Review down")->isEnabled());
    // From Mediation, Site Visit, Review, this swaps the first two. Moving Review up afterwards
    // swaps the last two, giving Site Visit, Review, Mediation.
    moveButton("Move Mediation down")->click();
    EXPECT_EQ(names(), "Site Visit, Mediation, Review");
    moveButton("Move Review up")->click();
    EXPECT_EQ(names(), "Site Visit, Review, Mediation");

    pane().startAddingNoteType();
    pane().newTypeField()->setText("Half typed");
    // The event lives on the stack, which suits sendEvent(): it delivers at once and does not take
    // ownership.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, {});
    QCoreApplication::sendEvent(pane().newTypeField(), &escape);
    EXPECT_FALSE(pane().isAddingNoteType());
    // Escape discards the text as well as closing the row, so it does not come back when the row
    // is opened again.
    EXPECT_TRUE(pane().newTypeField()->text().isEmpty());
}

TEST_F(NotePanelPaneTest, DeletingACustomTypeAsksFirst)
{
    ASSERT_TRUE(harness.settings.addCustomNoteType("Mediation"));
    const NoteType mediation = harness.settings.customNoteTypes().first();
    // Made the default on purpose: deleting it would leave the default pointing at a missing type,
    // so it has to fall back to File Note.
    harness.settings.setDefaultNoteType(mediation);
    // Cancel is answered first. The second round then asks about the same type again and deletes
    // it.
    for (const char *answer : {"Cancel", "Delete"}) {
        QMessageBox *alert = pane().confirmDeleteNoteType(mediation);
        EXPECT_EQ(alert->informativeText(), "Delete “Mediation”? This can't be undone.");
        click(alert, answer);
    }
    EXPECT_TRUE(harness.settings.customNoteTypes().isEmpty());
    EXPECT_EQ(harness.settings.defaultNoteType(), NoteType::fileNote());
}

TEST_F(NotePanelPaneTest, TemplatesAreStoredOnlyOnSave)
{
    const NoteType advice = NoteType::adviceNote();
    // The cases build on one another: the cancelled edit must leave the text saved by the case
    // before it, and the blank one then removes that text.
    const struct
    {
        const char *name;
        QString typed;
        bool save;
        std::optional<QString> stored;
    } cases[] = {
        {"saved as typed", "\n  Advice given: \n", true, "\n  Advice given: \n"},
        {"cancelled", "Something else", false, "\n  Advice given: \n"},
        {"blank removes it", " \n\t ", true, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TemplateEditorSheet *sheet = pane().editTemplate(advice);
        // Sets the text in the sheet alone. The stored template is checked after the sheet has
        // been closed by one of its buttons.
        sheet->setTemplateText(c.typed);
        if (c.save)
            sheet->saveButton()->click();
        else
            sheet->cancelButton()->click();
        EXPECT_EQ(harness.settings.noteTemplate(advice.id()), c.stored);
        QCoreApplication::processEvents();
    }
    auto templateButton = [&] {
        for (QPushButton *b : pane().findChildren<QPushButton *>()) {
            // The accessible name is matched by its ending, because its beginning may change along
            // with the button's text.
            if (b->isVisibleTo(&pane()) && b->accessibleName().endsWith(" template for Advice Note"))
                return b->text();
        }
        return QString();
    };
    EXPECT_EQ(templateButton(), "Add Template…");
    harness.settings.setTemplate("Advice given:", advice.id());
    EXPECT_EQ(templateButton(), "Edit Template…");
    // A stored template made of blanks is treated as none: the sheet opens empty and offers
    // nothing to clear.
    harness.settings.setTemplate(" ", advice.id());
    TemplateEditorSheet *sheet = pane().editTemplate(advice);
    EXPECT_TRUE(sheet->templateText().isEmpty());
    EXPECT_TRUE(sheet->clearButton()->isHidden());
    sheet->reject();
}

// The editors show the text in a document that keeps paragraphs but not their line breaks;
// saving without an edit must store what was there.
TEST_F(NotePanelPaneTest, TemplatesAndSnippetsSavedUneditedKeepTheirText)
{
    const NoteType advice = NoteType::adviceNote();
    // These characters are easily lost in an editor. Qt's plain-text export turns U+2028, U+2029,
    // U+FDD0 and U+FDD1 into newlines and a no-break space into an ordinary one, and carriage
    // returns would merge into plain line breaks.
    const QString texts[] = {
        u"Dr\u00A0{author}"_s, u"One\u2029Two"_s,    u"One\r\nTwo\r\n"_s,   u"One\rTwo\nThree"_s,
        u"One\u2028Two"_s,     u"A\uFDD0B\uFDD1C"_s, u"a\r\n\r\u2029\nb"_s, u"Tab\tand\u202Fthin"_s,
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        harness.settings.setTemplate(text, advice.id());
        TemplateEditorSheet *sheet = pane().editTemplate(advice);
        // The sheet must already report the original text before saving, not just happen to store
        // it correctly.
        EXPECT_EQ(sheet->templateText(), text);
        sheet->saveButton()->click();
        EXPECT_EQ(harness.settings.noteTemplate(advice.id()), text);

        const Snippet snippet{QUuid::createUuid(), u"Name"_s, u"x "_s + text};
        harness.settings.setSnippets({snippet});
        pane().editSnippet(snippet)->saveButton()->click();
        // The whole snippet is compared, so its id and name must come through the unedited save as
        // well.
        EXPECT_EQ(harness.settings.snippets(), QList<Snippet>{snippet});
        QCoreApplication::processEvents();
    }
}

TEST_F(NotePanelPaneTest, SnippetsKeepTheirPlaceAndTrimTheirNames)
{
    harness.settings.setSnippets(
        {{QUuid::createUuid(), "One", "1"}, {QUuid::createUuid(), "Two", "2"}, {QUuid::createUuid(), "Three", "3"}});
    // A copy, so its id is still at hand for the comparison after the list has been changed.
    const Snippet second = harness.settings.snippets().at(1);
    SnippetEditorSheet *edit = pane().editSnippet(second);
    EXPECT_EQ(edit->windowTitle(), "Edit Snippet");
    edit->nameField()->setText("  Second\t");
    edit->saveButton()->click();
    // The edit is matched by id: the snippet stays second, its name is trimmed and its untouched
    // text remains "2".
    EXPECT_EQ(harness.settings.snippets().at(1), (Snippet{second.id, "Second", "2"}));

    // An id that is not in the list makes this a new snippet, which is added at the end when
    // saved.
    SnippetEditorSheet *fresh = pane().editSnippet({QUuid::createUuid(), {}, {}});
    EXPECT_EQ(fresh->windowTitle(), "New Snippet");
    EXPECT_FALSE(fresh->saveButton()->isEnabled());
    fresh->nameField()->setText(" Closing ");
    // Blanks and line breaks do not count as text, so a name alone does not allow saving.
    fresh->textField()->setPlainText(" \n ");
    EXPECT_FALSE(fresh->saveButton()->isEnabled());
    fresh->textField()->setPlainText("Kind regards,\n{author}\n");
    fresh->saveButton()->click();
    EXPECT_EQ(harness.settings.snippets().size(), 4);
    EXPECT_EQ(harness.settings.snippets().last().name, "Closing");
    // The name is trimmed, but the text keeps its final line break, which matters where a snippet
    // is inserted.
    EXPECT_EQ(harness.settings.snippets().last().text, "Kind regards,\n{author}\n");

    QMessageBox *alert = pane().confirmDeleteSnippet(harness.settings.snippets().first());
    EXPECT_EQ(alert->informativeText(), "Delete the snippet “One”? This can't be undone.");
    click(alert, "Delete");
    // Three snippets, one added and one deleted, leave three again.
    EXPECT_EQ(harness.settings.snippets().size(), 3);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane().noSnippetsLabel()->isHidden());
}

TEST_F(NotePanelPaneTest, DateExampleBillingAndHeadings)
{
    // The region is fixed for this test, because the wording of the date examples depends on it.
    LayoutConstants::ScopedRegionLocale region("en_GB");
    harness.settings.setTimeFormat(LayoutConstants::TimeFormat::twelveHour);
    EXPECT_EQ(pane().dateTimeFooter()->text(), "Example: 8 January 2026 at 2:30 pm");
    harness.settings.setTimeFormat(LayoutConstants::TimeFormat::twentyFourHour);
    EXPECT_EQ(pane().dateTimeFooter()->text(), "Example: 8 January 2026 at 14:30");
    harness.settings.setDateFormatStyle(LayoutConstants::DateFormatStyle::iso);
    EXPECT_EQ(pane().dateTimeFooter()->text(), "Example: 2026-01-08T14:30:00");

    // A combo box emits activated() when the user picks an entry, not when code changes it, so the
    // signal is sent by hand. The first entry stores 0.
    emit pane().billingPicker()->activated(0);
    EXPECT_EQ(harness.settings.billingUnitMinutes(), 0);
    harness.settings.setBillingUnitMinutes(7);
    // 7 is a valid stored value but not an entry of the picker, so no entry is selected.
    EXPECT_EQ(pane().billingPicker()->currentIndex(), -1);

    QLineEdit *attendees = pane().attendeesField();
    EXPECT_EQ(attendees->text(), "Attendees");
    // Typing the default label itself removes the override. An empty label is a choice of its own
    // and is stored as an empty string, and a leading space makes the text differ from the
    // default.
    const struct
    {
        const char *typed;
        std::optional<QString> stored;
    } cases[] = {{"Attendees:", "Attendees:"}, {"Attendees", std::nullopt}, {"", ""}, {" Attendees", " Attendees"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        attendees->setText(c.typed);
        // setText() does not emit textEdited(), which reports typing, so the test sends it.
        emit attendees->textEdited(c.typed);
        EXPECT_EQ(harness.settings.attendeesLabelOverride(), c.stored);
    }
    harness.settings.applyIndustryProfile(IndustryProfile::medical());
    // The last case left " Attendees" as the override, and a change of profile must not replace a
    // label the user has set.
    EXPECT_EQ(attendees->text(), " Attendees");
}

// A unit the picker does not offer, from a settings file edited by hand, is kept and shown as no
// choice, through other settings' changes too, until the user picks one.
TEST_F(NotePanelPaneTest, AStoredUnitThatIsNoOptionSelectsNoneUntilOneIsPicked)
{
    testsupport::TempDir folder;
    // The file is written before the store and the settings are created, so the value 10 is there
    // when they first read it.
    folder.writeFile(u"app.json"_s, R"({"billingUnitMinutes":{"integer":10}})");
    PreferenceFileStore file(folder.path(), u"app"_s);
    AppSettings settings(file, nullptr);
    SettingsServices services = harness.services();
    // Just the settings are exchanged; the other services still come from the harness.
    services.settings = &settings;
    {
        NotePanelSettingsPane pane(services);
        pane.appear();
        QComboBox *picker = pane.billingPicker();
        EXPECT_EQ(picker->currentIndex(), -1);
        // An unrelated change refreshes the pane. The refresh must neither select an entry nor
        // write one back over the stored 10.
        settings.setTimeFormat(LayoutConstants::TimeFormat::twentyFourHour);
        EXPECT_EQ(picker->currentIndex(), -1);
        EXPECT_EQ(settings.billingUnitMinutes(), 10);

        // Changing the index in code does not emit activated(), so a user's pick is imitated in
        // two steps. Entry 2 stands for 15 minutes.
        picker->setCurrentIndex(2);
        emit picker->activated(2);
        EXPECT_EQ(settings.billingUnitMinutes(), 15);
        EXPECT_EQ(picker->currentText(), u"15 minutes"_s);
    }
    // A second settings object over the same store reads 15, so the pick was written through and
    // not just held in memory by the first.
    EXPECT_EQ(AppSettings(file, nullptr).billingUnitMinutes(), 15);
}

TEST_F(NotePanelPaneTest, TheAssistantRowAndItsRefreshes)
{
    const struct
    {
        AssistantAvailability availability;
        std::optional<AssistantRoute> route;
        const char *title;
        const char *detail;
    } cases[] = {
        {AssistantAvailability(AssistantAvailability::available), AssistantRoute::privateCloud,
         "Available — remote model server", "Requests are sent to the remote model server you set up."},
        {AssistantAvailability(AssistantAvailability::available), AssistantRoute::onDevice,
         "Available — on this computer", "Requests run on this computer; nothing leaves it."},
        {AssistantAvailability(AssistantAvailability::modelServerNotRunning), std::nullopt,
         "The assistant isn't available", "Start the model server on this computer, or set its address below."},
        {AssistantAvailability::unavailableBecause("The model “x” isn't on the server"), std::nullopt,
         "The assistant isn't available", "The model “x” isn't on the server"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // In the first case this runs before the pane exists. From the second on, the pane is
        // already on screen and has to follow the change.
        harness.assistant.set(c.availability, c.route);
        EXPECT_EQ(pane().availabilityLine()->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(pane().availabilityDetail()->text(), QString::fromUtf8(c.detail));
    }
    // Appearing refreshes at least once. The exact number is not fixed, so later checks count from
    // this value.
    const int afterAppear = harness.assistant.refreshCount;
    EXPECT_GE(afterAppear, 1);
    // Two seconds must bring exactly one more refresh; a second timer would show up as two.
    harness.timers.advanceSeconds(2);
    EXPECT_EQ(harness.assistant.refreshCount, afterAppear + 1);

    // The route choice appears with a remote server; changing it refreshes, choosing it again doesn't.
    EXPECT_TRUE(pane().policyRow()->isHidden());
    harness.assistant.remote = "https://models.example.com/v1";
    // The row follows what a refresh reports, so a refresh is requested after the server address
    // has been set.
    harness.assistant.refreshAvailability();
    EXPECT_FALSE(pane().policyRow()->isHidden());
    // Read again here, because the refresh just requested has raised the count.
    const int before = harness.assistant.refreshCount;
    emit pane().policyPicker()->activated(0);
    EXPECT_EQ(harness.settings.aiComputePolicy(), AIComputePolicy::onDeviceOnly);
    EXPECT_EQ(harness.assistant.refreshCount, before + 1);
    emit pane().policyPicker()->activated(0);
    EXPECT_EQ(harness.assistant.refreshCount, before + 1);

    // With a remote server the key field appears; a typed key goes to the keyring and never stays
    // on screen, and a blank field leaves the kept key alone.
    QLineEdit *key = testsupport::childNamed<QLineEdit>(pane(), "Remote model server key");
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->parentWidget()->isHidden());
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    key->setText("sk-secret");
    emit key->editingFinished();
    // The second signal finds the field already emptied, so it must not store a blank key over the
    // one just saved.
    emit key->editingFinished();
    EXPECT_EQ(harness.assistant.keys, QStringList{"sk-secret"});
    EXPECT_TRUE(key->text().isEmpty());
    EXPECT_EQ(key->placeholderText(), "Saved in the desktop's keyring");
    // From here on the fake refuses to keep a key, and the placeholder has to report that failure.
    harness.assistant.keepsKeys = false;
    key->setText("sk-other");
    emit key->editingFinished();
    EXPECT_EQ(key->placeholderText(), "The key couldn't be saved in the desktop's keyring");

    pane().assistantToggle()->click();
    EXPECT_FALSE(harness.settings.aiEnabled());
    EXPECT_TRUE(pane().assistantOptions()->isHidden());
    pane().disappear();
    // The pane leaves the screen with the assistant switched off, and its refresh timer must be
    // gone in that state as well.
    EXPECT_EQ(harness.timers.pendingCount(), 0);
}

} // namespace
