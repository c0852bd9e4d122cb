/*
 * Builds the note panel's settings form and keeps its simple rows in step with the stored
 * settings. An edit in a row writes to AppSettings, whose changed signal leads to
 * refreshSimpleRows, which puts the stored values back into the widgets. Larger sections are group
 * widgets that look after their own keys, and many of the pane's methods just forward to them.
 * While the pane is on screen a timer keeps asking for the assistant's availability. Revealing the
 * assistant's section is repeated on each resize of the form's content until the user scrolls.
 */
#include "app/settings-window/NotePanelSettingsPane.h"

#include "app/settings-window/AssistantSettingsGroup.h"
#include "app/settings-window/CustomNoteTypeSettingsGroup.h"
#include "app/settings-window/NoteTemplateLinks.h"
#include "app/settings-window/NoteTypeSettingsGroup.h"
#include "app/settings-window/SettingsForm.h"
#include "app/settings-window/SnippetSettingsGroup.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/ShortcutText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillane {

namespace {

// A position here is also the item's position in the billing picker, with 0 for "Off". The order
// and the count must match the items added in the constructor and the loop in refreshSimpleRows.
constexpr int kBillingUnits[] = {0, 6, 15, 30};

// A group fills its section: its rows are spaced as the section's own.
void place(const SettingsForm::Section &section, QWidget *group)
{
    // The group must already have its layout, which is used here without a check.
    group->layout()->setSpacing(section.rows->spacing());
    section.rows->addWidget(group);
}

} // namespace

// The settings and assistant pointers in the services are dereferenced here, so they must not be
// null, and what they point to must outlive the pane.
NotePanelSettingsPane::NotePanelSettingsPane(const SettingsServices &services, QWidget *parent)
    : SettingsPane(parent), m_services(services), m_settings(*services.settings), m_assistant(*services.assistant)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    m_form = form;
    layout->addWidget(form);
    // Made before the two type groups because both take it by reference. They share it, so
    // template sheets for built-in and custom types open the same way, over this pane.
    m_templates = new NoteTemplateLinks(m_settings, this);

    // Built without a parent: adding it to the section's rows gives it one, and with that an
    // owner. The same goes for the other groups.
    m_types = new NoteTypeSettingsGroup(m_settings, *m_templates);
    place(form->addSection(tr("Note Types"),
                           tr("Choose which types appear in the panel (%1–%2 pick them in this order). Until you "
                              "change this, switching industry profile shows that profile's types. A template is text "
                              "that new notes of that type open with.")
                               .arg(ShortcutText::displayString(QStringLiteral("1"), Qt::ControlModifier),
                                    ShortcutText::displayString(QStringLiteral("9"), Qt::ControlModifier))),
          m_types);
    m_customTypes = new CustomNoteTypeSettingsGroup(m_settings, *m_templates);
    place(form->addSection(tr("Custom Types")), m_customTypes);
    m_snippets = new SnippetSettingsGroup(m_settings);
    place(form->addSection(tr("Snippets"), tr("Text you can insert anywhere in a note from the panel's Insert "
                                              "menu. Snippets can use the same tokens as templates.")),
          m_snippets);

    // Time Recording
    auto time = form->addSection(tr("Time Recording"),
                                 tr("Durations on any note type round up to the next unit — for "
                                    "example, 19 minutes is recorded as 24 with 6-minute units."));
    m_billing = new QComboBox;
    m_billing->addItems({tr("Off"), tr("6 minutes"), tr("15 minutes"), tr("30 minutes")});
    m_billing->setAccessibleDescription(tr("Note durations round up to the next unit"));
    // `activated` comes only from a choice by the user, not from setCurrentIndex, so
    // refreshSimpleRows can set the picker without writing the setting again.
    connect(m_billing, &QComboBox::activated, this,
            [this](int index) { m_settings.setBillingUnitMinutes(kBillingUnits[index]); });
    time.rows->addWidget(SettingsForm::labelledRow(tr("Billing unit"), m_billing));

    // Date and Time
    auto dates = form->addSection(tr("Date and Time"));
    m_dateFooter = dates.footer;
    m_dateFormat = new QComboBox;
    for (const LayoutConstants::DateFormatStyle &style : LayoutConstants::DateFormatStyle::allCases())
        m_dateFormat->addItem(style.displayName());
    m_dateFormat->setAccessibleDescription(tr("The date format used in notes"));
    // The picker was filled by walking allCases(), so the chosen index is valid in that list.
    // Sorting or filtering the items would break this; the time format below relies on the same
    // match.
    connect(m_dateFormat, &QComboBox::activated, this, [this](int index) {
        m_settings.setDateFormatStyle(LayoutConstants::DateFormatStyle::allCases().at(index));
    });
    dates.rows->addWidget(SettingsForm::labelledRow(tr("Date format"), m_dateFormat));
    m_timeFormat = new QComboBox;
    for (const LayoutConstants::TimeFormat &format : LayoutConstants::TimeFormat::allCases())
        m_timeFormat->addItem(format.displayName());
    m_timeFormat->setAccessibleDescription(tr("Clock used for times in notes, inserted timestamps and Recent Notes"));
    connect(m_timeFormat, &QComboBox::activated, this,
            [this](int index) { m_settings.setTimeFormat(LayoutConstants::TimeFormat::allCases().at(index)); });
    dates.rows->addWidget(SettingsForm::labelledRow(tr("Time format"), m_timeFormat));

    // Participants
    auto participants = form->addSection(tr("Participants"),
                                         tr("Headings for who attended a meeting and who a call was "
                                            "with. Leave one blank to leave that row out of documents."));
    const QString headingHint = tr("Heading used in PDF and Markdown notes. Leave blank to leave the row out.");
    m_attendees = new QLineEdit;
    m_attendees->setPlaceholderText(tr("Hidden"));
    m_attendees->setAccessibleDescription(headingHint);
    m_attendees->setMinimumWidth(200);
    // `textEdited` is sent for typing but not for setText, so a refresh never stores an override.
    // The profile is read at each edit rather than captured, so after a change of profile the text
    // is compared with the new heading.
    connect(m_attendees, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_settings.setAttendeesLabelOverride(
            headingOverride(text, m_settings.industryProfile().labelMappings.attendeesLabel));
    });
    participants.rows->addWidget(SettingsForm::labelledRow(tr("Attendees heading"), m_attendees));
    m_callWith = new QLineEdit;
    m_callWith->setPlaceholderText(tr("Hidden"));
    m_callWith->setAccessibleDescription(headingHint);
    m_callWith->setMinimumWidth(200);
    connect(m_callWith, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_settings.setCallWithLabelOverride(
            headingOverride(text, m_settings.industryProfile().labelMappings.callWithLabel));
    });
    participants.rows->addWidget(SettingsForm::labelledRow(tr("Call with heading"), m_callWith));

    m_assistantGroup = new AssistantSettingsGroup(m_settings, m_assistant);
    const SettingsForm::Section assistant = form->addSection(
        tr("The Assistant and Dictation"), tr("The microphone button in the panel dictates at the cursor."));
    // Kept because its position in the form is what revealAssistantSection scrolls to.
    m_assistantSection = assistant.container;
    place(assistant, m_assistantGroup);

    connect(&m_settings, &AppSettings::changed, this, [this](AppSettings::Key key) {
        using K = AppSettings::Key;
        switch (key) {
        // These keys touch nothing that refreshSimpleRows shows. A key not listed falls to the
        // default, so a new setting costs at most a spare refresh and can't leave a simple row
        // stale.
        case K::customNoteTypes:
        case K::noteTemplates:
        case K::snippets:
        case K::aiEnabled:
        case K::aiComputePolicy:
        case K::autoFillDescription:
        case K::tidyAfterDictation:
            break; // the groups' own
        default:
            refreshSimpleRows();
            break;
        }
    });
    // The rows are still blank at this point and no change has been signalled yet, so the first
    // fill is done by hand.
    refreshSimpleRows();
}

NotePanelSettingsPane::~NotePanelSettingsPane() = default;

// --- Rules ------------------------------------------------------------------------------------------

QString NotePanelSettingsPane::dateTimeExample(const AppSettings &settings)
{
    return tr("Example: %1").arg(settings.dateFormatStyle().example(settings.timeFormat()));
}

QString NotePanelSettingsPane::headingText(const std::optional<QString> &override, const QString &profileHeading)
{
    // An empty override still counts as present, so the field is left empty and shows its "Hidden"
    // placeholder instead of the profile's heading.
    return override.value_or(profileHeading);
}

// With a profile heading of "Attendees", typing "Present" stores "Present" and clearing the field
// stores an empty string. Typing "Attendees" again removes the override, so the heading follows
// the profile once more. The comparison is exact: "attendees" or a trailing space makes an
// override.
std::optional<QString> NotePanelSettingsPane::headingOverride(const QString &text, const QString &profileHeading)
{
    if (text == profileHeading)
        return std::nullopt;
    return text;
}

// --- Rows ----------------------------------------------------------------------------------------

void NotePanelSettingsPane::refreshSimpleRows()
{
    const int billing = m_settings.billingUnitMinutes();
    // A stored 15 is found at index 2. With no match the index stays at -1, which leaves the
    // picker without a current item.
    int billingIndex = -1;
    for (int i = 0; i < 4; ++i) {
        if (kBillingUnits[i] == billing)
            billingIndex = i;
    }
    m_billing->setCurrentIndex(billingIndex); // a stored unit of another length selects nothing
    // The enum value is used as the item's index, which holds only while the values count up from
    // 0 in the order of allCases(). The time format needs the same.
    m_dateFormat->setCurrentIndex(int(LayoutConstants::DateFormatStyle::Value(m_settings.dateFormatStyle())));
    m_timeFormat->setCurrentIndex(int(LayoutConstants::TimeFormat::Value(m_settings.timeFormat())));
    SettingsForm::setCaptionText(m_dateFooter, dateTimeExample(m_settings));
    const PDFLabelMappings labels = m_settings.industryProfile().labelMappings;
    const QString attendees = headingText(m_settings.attendeesLabelOverride(), labels.attendeesLabel);
    // A keystroke stores an override and the change comes back here. setText would move the cursor
    // to the end, so typing in the middle of a heading would jump; headingText returns just what
    // was typed, and the field is then left alone.
    if (m_attendees->text() != attendees)
        m_attendees->setText(attendees);
    const QString callWith = headingText(m_settings.callWithLabelOverride(), labels.callWithLabel);
    if (m_callWith->text() != callWith)
        m_callWith->setText(callWith);
}

// --- The groups, for tests ------------------------------------------------------------------------

QComboBox *NotePanelSettingsPane::defaultTypePicker() const
{
    return m_types->defaultTypePicker();
}

QList<QCheckBox *> NotePanelSettingsPane::builtInTypeBoxes() const
{
    return m_types->builtInTypeBoxes();
}

QPushButton *NotePanelSettingsPane::moreTypesLink() const
{
    return m_types->moreTypesLink();
}

QPushButton *NotePanelSettingsPane::profileDefaultsButton() const
{
    return m_types->profileDefaultsButton();
}

void NotePanelSettingsPane::useProfileDefaults()
{
    m_types->useProfileDefaults();
}

void NotePanelSettingsPane::startAddingNoteType()
{
    m_customTypes->startAddingNoteType();
}

void NotePanelSettingsPane::addNoteType()
{
    m_customTypes->addNoteType();
}

void NotePanelSettingsPane::cancelAddingNoteType()
{
    m_customTypes->cancelAddingNoteType();
}

bool NotePanelSettingsPane::isAddingNoteType() const
{
    return m_customTypes->isAddingNoteType();
}

std::optional<QString> NotePanelSettingsPane::addTypeError() const
{
    return m_customTypes->addTypeError();
}

QMessageBox *NotePanelSettingsPane::confirmDeleteNoteType(const NoteType &type)
{
    return m_customTypes->confirmDeleteNoteType(type);
}

QWidget *NotePanelSettingsPane::customTypesBox() const
{
    return m_customTypes->customTypesBox();
}

QLabel *NotePanelSettingsPane::noCustomTypesLabel() const
{
    return m_customTypes->noCustomTypesLabel();
}

QLineEdit *NotePanelSettingsPane::newTypeField() const
{
    return m_customTypes->newTypeField();
}

QPushButton *NotePanelSettingsPane::addTypeButton() const
{
    return m_customTypes->addTypeButton();
}

QPushButton *NotePanelSettingsPane::addCustomTypeButton() const
{
    return m_customTypes->addCustomTypeButton();
}

StatusLabel *NotePanelSettingsPane::addTypeWarning() const
{
    return m_customTypes->addTypeWarning();
}

TemplateEditorSheet *NotePanelSettingsPane::editTemplate(const NoteType &type)
{
    // Goes to the shared links rather than to a group, so it works for built-in and custom types
    // alike.
    return m_templates->edit(type);
}

SnippetEditorSheet *NotePanelSettingsPane::editSnippet(const Snippet &snippet)
{
    return m_snippets->editSnippet(snippet);
}

QMessageBox *NotePanelSettingsPane::confirmDeleteSnippet(const Snippet &snippet)
{
    return m_snippets->confirmDeleteSnippet(snippet);
}

QLabel *NotePanelSettingsPane::noSnippetsLabel() const
{
    return m_snippets->noSnippetsLabel();
}

StatusLabel *NotePanelSettingsPane::availabilityLine() const
{
    return m_assistantGroup->availabilityLine();
}

QLabel *NotePanelSettingsPane::availabilityDetail() const
{
    return m_assistantGroup->availabilityDetail();
}

QCheckBox *NotePanelSettingsPane::assistantToggle() const
{
    return m_assistantGroup->assistantToggle();
}

QWidget *NotePanelSettingsPane::policyRow() const
{
    return m_assistantGroup->policyRow();
}

QComboBox *NotePanelSettingsPane::policyPicker() const
{
    return m_assistantGroup->policyPicker();
}

QWidget *NotePanelSettingsPane::assistantOptions() const
{
    return m_assistantGroup->assistantOptions();
}

// --- Lifecycle -------------------------------------------------------------------------------------

void NotePanelSettingsPane::showAssistantSection()
{
    // The filter and the connection are set up only when revealing starts; a repeated call while
    // it is on just scrolls again.
    if (!m_revealsAssistant) {
        m_revealsAssistant = true;
        // A pane just shown settles its height over several layouts (wrapped captions learn their
        // width late): the section's heading is put at the top after each, until the user scrolls.
        m_form->widget()->installEventFilter(this);
        // The scroll bar sends this for user actions such as dragging or the wheel, but not for
        // setValue, so the pane's own scrolling doesn't end the reveal.
        connect(m_form->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
            m_revealsAssistant = false;
            m_form->widget()->removeEventFilter(this);
        });
    }
    revealAssistantSection();
}

void NotePanelSettingsPane::revealAssistantSection()
{
    // After the scroll area has taken the new size of its content.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is tested again because the user may have scrolled after this call was
            // queued. One spacing is left above the heading: a section at 900 with a spacing of 20
            // scrolls to 880. The scroll bar clamps the value to its range, so an attempt made
            // while the content is still short stops early and the next resize corrects it.
            if (m_revealsAssistant)
                m_form->verticalScrollBar()->setValue(m_assistantSection->y() - m_form->widget()->layout()->spacing());
        },
        Qt::QueuedConnection);
}

bool NotePanelSettingsPane::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the event always goes on to the base class, so the content still handles its
    // own resize.
    if (m_revealsAssistant && watched == m_form->widget() && event->type() == QEvent::Resize)
        revealAssistantSection();
    return SettingsPane::eventFilter(watched, event);
}

void NotePanelSettingsPane::paneAppeared()
{
    // Folds on the first appearance only. Folding again on each return would take away rows the
    // user has unticked since.
    if (!m_types->hasFolded())
        m_types->foldHiddenTypes();
    // Asked for straight away as well, so the status shown doesn't have to wait for the timer.
    m_assistant.refreshAvailability();
    // Keeps a single timer if the pane is told twice that it appeared.
    if (!m_timer) {
        m_timer = std::make_unique<PollTimer>(*m_services.timers, 2000, [this] { m_assistant.refreshAvailability(); });
    }
}

void NotePanelSettingsPane::paneDisappeared()
{
    // Ends the polling while the pane is out of sight. It also leaves the pointer null, which is
    // what lets the next paneAppeared create a new timer.
    m_timer.reset();
}

} // namespace quillane
