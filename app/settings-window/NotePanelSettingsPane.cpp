#include "app/settings-window/NotePanelSettingsPane.h"

#include "app/settings-window/SettingsForm.h"
#include "app/settings-window/SnippetEditorSheet.h"
#include "app/widgets/StatusLabel.h"
#include "app/settings-window/TemplateEditorSheet.h"
#include "app/settings/AppSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace quillane {

namespace {

constexpr int kBillingUnits[] = {0, 6, 15, 30};

void clearLayout(QVBoxLayout *layout)
{
    // Rows may be the sender of the change that rebuilds them, so they go at the next turn.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QPushButton *iconButton(const QString &themeName, QStyle::StandardPixmap fallback, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    QIcon icon = QIcon::fromTheme(themeName);
    if (icon.isNull())
        icon = parent->style()->standardIcon(fallback);
    button->setIcon(icon);
    button->setFlat(true);
    button->setFixedSize(24, 24);
    button->setToolTip(text);
    return button;
}

// The add-type field: Escape closes the row rather than the window.
class NameField : public QLineEdit
{
public:
    std::function<void()> onEscape;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && onEscape) {
            onEscape();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

NotePanelSettingsPane::NotePanelSettingsPane(const SettingsServices &services, QWidget *parent)
    : SettingsPane(parent), m_services(services), m_settings(*services.settings), m_assistant(*services.assistant)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    // 1. Note Types
    auto types = form->addSection(
        tr("Note Types"),
        tr("Choose which types appear in the panel (Ctrl+1–Ctrl+9 pick them in this order). Until you "
           "change this, switching industry profile shows that profile's types. A template is text "
           "that new notes of that type open with."));
    m_defaultType = new QComboBox;
    m_defaultType->setAccessibleDescription(tr("The type new notes open with"));
    m_defaultType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_defaultType, &QComboBox::activated, this, [this](int index) {
        const QUuid id = m_defaultType->itemData(index).toUuid();
        const QList<NoteType> options = m_settings.visibleBuiltInNoteTypes() + m_settings.customNoteTypes();
        for (const NoteType &type : options) {
            if (type.id() == id)
                m_settings.setDefaultNoteType(type);
        }
    });
    types.rows->addWidget(SettingsForm::labelledRow(tr("Default note type"), m_defaultType));
    m_typeRows = new QWidget;
    m_typeRowsLayout = new QVBoxLayout(m_typeRows);
    m_typeRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_typeRowsLayout->setSpacing(4);
    types.rows->addWidget(m_typeRows);
    m_moreRow = new QWidget;
    auto *more = new QHBoxLayout(m_moreRow);
    more->setContentsMargins(0, 0, 0, 0);
    m_moreLink = new QPushButton;
    m_moreLink->setFlat(true);
    m_moreLink->setCursor(Qt::PointingHandCursor);
    m_moreLink->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; }"));
    m_moreLink->setAccessibleDescription(tr("Types for other industries that aren't in the panel"));
    connect(m_moreLink, &QPushButton::clicked, this, [this] { setShowingAllTypes(!m_showingAllTypes); });
    more->addWidget(m_moreLink);
    more->addStretch(1);
    m_profileDefaults = new QPushButton;
    connect(m_profileDefaults, &QPushButton::clicked, this, &NotePanelSettingsPane::useProfileDefaults);
    more->addWidget(m_profileDefaults);
    types.rows->addWidget(m_moreRow);

    // 2. Custom Types
    auto custom = form->addSection(tr("Custom Types"));
    m_customRows = new QWidget;
    m_customRowsLayout = new QVBoxLayout(m_customRows);
    m_customRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_customRowsLayout->setSpacing(4);
    custom.rows->addWidget(m_customRows);
    m_noCustom = new QLabel(tr("No custom types yet"));
    m_noCustom->setForegroundRole(QPalette::PlaceholderText);
    custom.rows->addWidget(m_noCustom);
    m_addRow = new QWidget;
    auto *addColumn = new QVBoxLayout(m_addRow);
    addColumn->setContentsMargins(0, 0, 0, 0);
    auto *addLine = new QHBoxLayout;
    addLine->setSpacing(8);
    auto *nameField = new NameField;
    nameField->onEscape = [this] { cancelAddingNoteType(); };
    m_newTypeName = nameField;
    m_newTypeName->setPlaceholderText(tr("Type name"));
    m_newTypeName->setAccessibleName(tr("New note type name"));
    connect(m_newTypeName, &QLineEdit::textChanged, this, [this] {
        m_addTypeError.reset();
        m_addType->setEnabled(!SettingsForm::trimSpacesAndTabs(m_newTypeName->text()).isEmpty());
        m_addTypeWarning->setVisible(false);
    });
    connect(m_newTypeName, &QLineEdit::returnPressed, this, &NotePanelSettingsPane::addNoteType);
    addLine->addWidget(m_newTypeName, 1);
    m_addType = new QPushButton(tr("Add"));
    m_addType->setAccessibleName(tr("Add note type"));
    m_addType->setEnabled(false);
    connect(m_addType, &QPushButton::clicked, this, &NotePanelSettingsPane::addNoteType);
    addLine->addWidget(m_addType);
    auto *cancelAdd = new QPushButton(tr("Cancel"));
    cancelAdd->setAccessibleName(tr("Cancel adding note type"));
    connect(cancelAdd, &QPushButton::clicked, this, &NotePanelSettingsPane::cancelAddingNoteType);
    addLine->addWidget(cancelAdd);
    addColumn->addLayout(addLine);
    m_addTypeWarning = new StatusLabel({}, StatusLabel::Kind::warning);
    addColumn->addWidget(m_addTypeWarning);
    m_addTypeWarning->setVisible(false);
    custom.rows->addWidget(m_addRow);
    m_addCustomType = new QPushButton(tr("Add Custom Type…"));
    connect(m_addCustomType, &QPushButton::clicked, this, &NotePanelSettingsPane::startAddingNoteType);
    custom.rows->addWidget(SettingsForm::trailingRow({m_addCustomType}));

    // 3. Snippets
    auto snippets = form->addSection(tr("Snippets"),
                                     tr("Text you can insert anywhere in a note from the panel's Insert "
                                        "menu. Snippets can use the same tokens as templates."));
    m_snippetRows = new QWidget;
    m_snippetRowsLayout = new QVBoxLayout(m_snippetRows);
    m_snippetRowsLayout->setContentsMargins(0, 0, 0, 0);
    snippets.rows->addWidget(m_snippetRows);
    m_noSnippets = new QLabel(tr("No snippets yet"));
    m_noSnippets->setForegroundRole(QPalette::PlaceholderText);
    snippets.rows->addWidget(m_noSnippets);
    auto *addSnippet = new QPushButton(tr("Add Snippet…"));
    connect(addSnippet, &QPushButton::clicked, this, [this] {
        editSnippet(Snippet{QUuid::createUuid(), QString(), QString()});
    });
    snippets.rows->addWidget(SettingsForm::trailingRow({addSnippet}));

    // 4. Time Recording
    auto time = form->addSection(tr("Time Recording"),
                                 tr("Durations on any note type round up to the next unit — for "
                                    "example, 19 minutes is recorded as 24 with 6-minute units."));
    m_billing = new QComboBox;
    m_billing->addItems({tr("Off"), tr("6 minutes"), tr("15 minutes"), tr("30 minutes")});
    m_billing->setAccessibleDescription(tr("Note durations round up to the next unit"));
    connect(m_billing, &QComboBox::activated, this,
            [this](int index) { m_settings.setBillingUnitMinutes(kBillingUnits[index]); });
    time.rows->addWidget(SettingsForm::labelledRow(tr("Billing unit"), m_billing));

    // 5. Date and Time
    auto dates = form->addSection(tr("Date and Time"));
    m_dateFooter = dates.footer;
    m_dateFormat = new QComboBox;
    for (const LayoutConstants::DateFormatStyle &style : LayoutConstants::DateFormatStyle::allCases())
        m_dateFormat->addItem(style.displayName());
    m_dateFormat->setAccessibleDescription(tr("The date format used in notes"));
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

    // 6. Participants
    auto participants = form->addSection(tr("Participants"),
                                         tr("Headings for who attended a meeting and who a call was "
                                            "with. Leave one blank to leave that row out of documents."));
    const QString headingHint = tr("Heading used in PDF and Markdown notes. Leave blank to leave the row out.");
    m_attendees = new QLineEdit;
    m_attendees->setPlaceholderText(tr("Hidden"));
    m_attendees->setAccessibleDescription(headingHint);
    m_attendees->setMinimumWidth(200);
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

    // 7. The assistant and dictation
    auto assistant = form->addSection(tr("The Assistant and Dictation"),
                                      tr("The microphone button in the panel dictates at the cursor."));
    m_availability = new StatusLabel;
    m_availabilityDetail = SettingsForm::caption({});
    auto *availabilityColumn = new QWidget;
    auto *availabilityLayout = new QVBoxLayout(availabilityColumn);
    availabilityLayout->setContentsMargins(0, 0, 0, 0);
    availabilityLayout->setSpacing(2);
    availabilityLayout->addWidget(m_availability);
    availabilityLayout->addWidget(m_availabilityDetail);
    assistant.rows->addWidget(availabilityColumn);

    m_serverFields = new QWidget;
    auto *serverLayout = new QVBoxLayout(m_serverFields);
    serverLayout->setContentsMargins(0, 0, 0, 0);
    m_serverURL = new QLineEdit;
    m_serverURL->setPlaceholderText(QStringLiteral("http://127.0.0.1:8080/v1"));
    m_serverURL->setMinimumWidth(240);
    connect(m_serverURL, &QLineEdit::editingFinished, this, [this] {
        m_assistant.setServerURL(m_serverURL->text().trimmed());
        m_assistant.refreshAvailability();
    });
    serverLayout->addWidget(SettingsForm::labelledRow(tr("Model server"), m_serverURL));
    m_model = new QLineEdit;
    m_model->setMinimumWidth(240);
    connect(m_model, &QLineEdit::editingFinished, this, [this] {
        m_assistant.setModel(m_model->text().trimmed());
        m_assistant.refreshAvailability();
    });
    serverLayout->addWidget(SettingsForm::labelledRow(tr("Model"), m_model));
    m_remoteURL = new QLineEdit;
    m_remoteURL->setPlaceholderText(tr("Optional, https://…"));
    m_remoteURL->setMinimumWidth(240);
    connect(m_remoteURL, &QLineEdit::editingFinished, this, [this] {
        m_assistant.setRemoteServerURL(m_remoteURL->text().trimmed());
        m_assistant.refreshAvailability();
        refreshAssistant();
    });
    serverLayout->addWidget(SettingsForm::labelledRow(tr("Remote model server"), m_remoteURL));
    // The key is written to the desktop's keyring and never shown again; the field only takes a
    // new one.
    m_remoteKey = new QLineEdit;
    m_remoteKey->setEchoMode(QLineEdit::Password);
    m_remoteKey->setPlaceholderText(tr("Kept in the desktop's keyring"));
    m_remoteKey->setMinimumWidth(240);
    m_remoteKey->setAccessibleName(tr("Remote model server key"));
    connect(m_remoteKey, &QLineEdit::editingFinished, this, [this] {
        const QString key = m_remoteKey->text();
        if (key.trimmed().isEmpty())
            return;
        const bool kept = m_assistant.setRemoteKey(key);
        m_remoteKey->clear();
        m_remoteKey->setPlaceholderText(kept ? tr("Saved in the desktop's keyring")
                                             : tr("The key couldn't be saved in the desktop's keyring"));
    });
    m_remoteKeyRow = SettingsForm::labelledRow(tr("Key"), m_remoteKey);
    serverLayout->addWidget(m_remoteKeyRow);
    assistant.rows->addWidget(m_serverFields);

    m_aiEnabled = new QCheckBox(tr("Use the assistant in the note panel"));
    assistant.rows->addWidget(SettingsForm::toggleRow(
        m_aiEnabled, tr("Adds a sparkles menu to suggest a description and type (Ctrl+Alt+S), tidy the text or expand "
                        "points into a note. Only what's in the note is used.")));
    connect(m_aiEnabled, &QCheckBox::toggled, this, [this](bool on) { m_settings.setAiEnabled(on); });
    m_aiOptions = new QWidget;
    auto *options = new QVBoxLayout(m_aiOptions);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(10);
    m_policy = new QComboBox;
    m_policy->addItems({QStringLiteral("On this computer only"), QStringLiteral("Prefer this computer"),
                        QStringLiteral("Prefer the remote model server")});
    connect(m_policy, &QComboBox::activated, this, [this](int index) {
        const AIComputePolicy policy = AIComputePolicy::allCases().at(index);
        const bool changed = AIComputePolicy::Value(policy) != AIComputePolicy::Value(m_settings.aiComputePolicy());
        m_settings.setAiComputePolicy(policy);
        if (changed)
            m_assistant.refreshAvailability();
    });
    m_policyCaption = SettingsForm::caption({});
    m_policyRow = new QWidget;
    auto *policyColumn = new QVBoxLayout(m_policyRow);
    policyColumn->setContentsMargins(0, 0, 0, 0);
    policyColumn->setSpacing(2);
    policyColumn->addWidget(SettingsForm::labelledRow(tr("Run requests"), m_policy));
    policyColumn->addWidget(m_policyCaption);
    options->addWidget(m_policyRow);
    m_autoFill = new QCheckBox(tr("Fill in an empty Description when saving"));
    options->addWidget(SettingsForm::toggleRow(
        m_autoFill, tr("Writes a short description from the note (it becomes part of the file name). Saving waits at "
                       "most a few seconds and never fails because of it.")));
    connect(m_autoFill, &QCheckBox::toggled, this, [this](bool on) { m_settings.setAutoFillDescription(on); });
    m_tidy = new QCheckBox(tr("Offer to tidy dictated text"));
    options->addWidget(SettingsForm::toggleRow(
        m_tidy,
        tr("After you dictate, a Tidy button fixes punctuation, spelling and filler words in what you just said.")));
    connect(m_tidy, &QCheckBox::toggled, this, [this](bool on) { m_settings.setTidyAfterDictation(on); });
    assistant.rows->addWidget(m_aiOptions);

    connect(&m_settings, &AppSettings::changed, this, [this](AppSettings::Key key) { settingsChanged(int(key)); });
    connect(&m_assistant, &AssistantStatusSource::statusChanged, this, &NotePanelSettingsPane::refreshAssistant);
    m_addRow->setVisible(false);
    rebuildTypeRows();
    rebuildCustomRows();
    rebuildSnippetRows();
    refreshSimpleRows();
    refreshAssistant();
}

NotePanelSettingsPane::~NotePanelSettingsPane() = default;

// --- Rules ------------------------------------------------------------------------------------------

QString NotePanelSettingsPane::dateTimeExample(const AppSettings &settings)
{
    return tr("Example: %1").arg(settings.dateFormatStyle().example(settings.timeFormat()));
}

QString NotePanelSettingsPane::headingText(const std::optional<QString> &override, const QString &profileHeading)
{
    return override.value_or(profileHeading);
}

std::optional<QString> NotePanelSettingsPane::headingOverride(const QString &text, const QString &profileHeading)
{
    if (text == profileHeading)
        return std::nullopt;
    return text;
}

QString NotePanelSettingsPane::availabilityTitle(const AssistantAvailability &availability,
                                                 std::optional<AssistantRoute> route)
{
    if (availability.kind() != AssistantAvailability::available)
        return QStringLiteral("The assistant isn't available");
    return route == AssistantRoute::privateCloud ? QStringLiteral("Available — remote model server")
                                                 : QStringLiteral("Available — on this computer");
}

QString NotePanelSettingsPane::availabilityText(const AssistantAvailability &availability,
                                                std::optional<AssistantRoute> route)
{
    switch (availability.kind()) {
    case AssistantAvailability::available:
        return route == AssistantRoute::privateCloud
                   ? QStringLiteral("Requests are sent to the remote model server you set up.")
                   : QStringLiteral("Requests run on this computer; nothing leaves it.");
    case AssistantAvailability::deviceNotEligible:
        return QStringLiteral("This computer can't run the assistant, so the assistant menu is hidden.");
    case AssistantAvailability::modelServerNotRunning:
        return QStringLiteral("Start the model server on this computer, or set its address below.");
    case AssistantAvailability::modelNotReady:
        return QStringLiteral("The model server is loading its model. Try again later.");
    case AssistantAvailability::unavailable:
        return availability.reason();
    }
    return {};
}

QString NotePanelSettingsPane::policyCaption(AIComputePolicy policy)
{
    switch (policy) {
    case AIComputePolicy::onDeviceOnly:
        return QStringLiteral("Notes never leave this computer. If the model server here isn't available, the "
                              "assistant is off.");
    case AIComputePolicy::preferOnDevice:
        return QStringLiteral("Runs on this computer; uses the remote model server only when the one here isn't "
                              "available.");
    case AIComputePolicy::preferPrivateCloud:
        return QStringLiteral("Uses the remote model server when it's available, otherwise this computer. Note text "
                              "is sent to that server.");
    }
    return {};
}

// --- Note types -----------------------------------------------------------------------------------

void NotePanelSettingsPane::computeCollapsedSet()
{
    QSet<QUuid> collapsed;
    const QSet<QUuid> hidden = m_settings.hiddenNoteTypeIDs();
    for (const NoteType &type : m_settings.orderedBuiltInNoteTypes()) {
        if (hidden.contains(type.id()))
            collapsed.insert(type.id());
    }
    m_collapsedTypeIDs = collapsed;
}

QList<NoteType> NotePanelSettingsPane::displayedBuiltInNoteTypes() const
{
    const QList<NoteType> all = m_settings.orderedBuiltInNoteTypes();
    if (m_showingAllTypes || !m_collapsedTypeIDs)
        return all;
    QList<NoteType> shown;
    for (const NoteType &type : all) {
        if (!m_collapsedTypeIDs->contains(type.id()))
            shown.append(type);
    }
    return shown;
}

int NotePanelSettingsPane::collapsedTypeCount() const
{
    if (!m_collapsedTypeIDs)
        return 0;
    int count = 0;
    for (const NoteType &type : m_settings.orderedBuiltInNoteTypes())
        count += m_collapsedTypeIDs->contains(type.id()) ? 1 : 0;
    return count;
}

void NotePanelSettingsPane::setShowingAllTypes(bool showing)
{
    m_showingAllTypes = showing;
    rebuildTypeRows();
}

void NotePanelSettingsPane::startAddingNoteType()
{
    m_addingNoteType = true;
    m_newTypeName->clear();
    m_addTypeError.reset();
    rebuildCustomRows();
    m_newTypeName->setFocus();
}

void NotePanelSettingsPane::addNoteType()
{
    const QString name = SettingsForm::trimSpacesAndTabs(m_newTypeName->text());
    if (name.isEmpty())
        return;
    if (!m_settings.addCustomNoteType(name)) {
        m_addTypeError = QStringLiteral("A note type named “%1” already exists.").arg(name);
        m_addTypeWarning->setText(*m_addTypeError);
        m_addTypeWarning->setVisible(true);
        return;
    }
    m_addTypeError.reset();
    m_addingNoteType = false;
    {
        const QSignalBlocker block(m_newTypeName);
        m_newTypeName->clear();
    }
    rebuildCustomRows();
}

void NotePanelSettingsPane::cancelAddingNoteType()
{
    m_addingNoteType = false;
    {
        const QSignalBlocker block(m_newTypeName);
        m_newTypeName->clear();
    }
    m_addTypeError.reset();
    rebuildCustomRows();
}

void NotePanelSettingsPane::useProfileDefaults()
{
    m_settings.setNoteTypesCustomised(false);
    m_settings.applyProfileNoteTypes();
    computeCollapsedSet();
    rebuildTypeRows();
}

QList<QCheckBox *> NotePanelSettingsPane::builtInTypeBoxes() const
{
    QList<QCheckBox *> boxes;
    for (QCheckBox *box : m_typeRows->findChildren<QCheckBox *>()) {
        if (box->isVisibleTo(m_typeRows))
            boxes.append(box);
    }
    return boxes;
}

QPushButton *NotePanelSettingsPane::templateButton(const NoteType &type)
{
    const bool has = m_settings.noteTemplate(type.id()).has_value();
    auto *button = new QPushButton(has ? tr("Edit Template…") : tr("Add Template…"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; }"));
    button->setToolTip(has ? tr("Change the text new notes of this type open with")
                           : tr("Add text that new notes of this type open with"));
    button->setAccessibleName(tr("%1 template for %2").arg(has ? tr("Edit") : tr("Add"), type.name()));
    button->setAccessibleDescription(tr("Text that pre-fills new notes of this type"));
    connect(button, &QPushButton::clicked, this, [this, type] { editTemplate(type); });
    return button;
}

QWidget *NotePanelSettingsPane::noteTypeRow(const NoteType &type, int customPosition, int customCount)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (type.isBuiltIn()) {
        auto *box = new QCheckBox(type.name(), row);
        const bool visible = !m_settings.hiddenNoteTypeIDs().contains(type.id());
        box->setChecked(visible);
        const int visibleCount = int(m_settings.visibleBuiltInNoteTypes().size() + m_settings.customNoteTypes().size());
        const bool locked = visible && visibleCount < 2;
        box->setEnabled(!locked);
        box->setToolTip(locked ? tr("At least one note type must stay visible")
                               : (visible ? tr("Hide from the type picker") : tr("Show in the type picker")));
        box->setAccessibleName(tr("Show %1 in the panel").arg(type.name()));
        box->setProperty("noteTypeID", type.id());
        connect(box, &QCheckBox::toggled, this, [this, id = type.id()](bool on) {
            if (on)
                m_settings.unhideNoteType(id);
            else
                m_settings.hideNoteType(id);
        });
        layout->addWidget(box);
    } else {
        auto *moves = new QHBoxLayout;
        moves->setSpacing(0);
        auto *up = iconButton(QStringLiteral("go-up"), QStyle::SP_ArrowUp,
                              QStringLiteral("Move %1 up").arg(type.name()), row);
        up->setAccessibleName(up->toolTip());
        up->setEnabled(customPosition >= 1);
        connect(up, &QPushButton::clicked, this,
                [this, customPosition] { m_settings.moveCustomNoteTypes({customPosition}, customPosition - 1); });
        auto *down = iconButton(QStringLiteral("go-down"), QStyle::SP_ArrowDown,
                                QStringLiteral("Move %1 down").arg(type.name()), row);
        down->setAccessibleName(down->toolTip());
        down->setEnabled(customPosition < customCount - 1);
        connect(down, &QPushButton::clicked, this,
                [this, customPosition] { m_settings.moveCustomNoteTypes({customPosition}, customPosition + 2); });
        moves->addWidget(up);
        moves->addWidget(down);
        layout->addLayout(moves);
        layout->addWidget(new QLabel(type.name(), row));
    }
    layout->addStretch(1);
    layout->addWidget(templateButton(type));
    if (!type.isBuiltIn()) {
        auto *trash = iconButton(QStringLiteral("user-trash"), QStyle::SP_TrashIcon, tr("Delete this custom type"),
                                 row);
        trash->setAccessibleName(tr("Delete %1").arg(type.name()));
        connect(trash, &QPushButton::clicked, this, [this, type] { confirmDeleteNoteType(type); });
        layout->addWidget(trash);
    }
    return row;
}

void NotePanelSettingsPane::rebuildTypeRows()
{
    {
        const QSignalBlocker block(m_defaultType);
        m_defaultType->clear();
        const QList<NoteType> options = m_settings.visibleBuiltInNoteTypes() + m_settings.customNoteTypes();
        int selected = -1;
        for (const NoteType &type : options) {
            if (type.id() == m_settings.defaultNoteType().id())
                selected = m_defaultType->count();
            m_defaultType->addItem(type.name(), type.id());
        }
        // A default outside the panel's types (File Note while hidden) is still named here.
        if (selected < 0) {
            selected = m_defaultType->count();
            m_defaultType->addItem(m_settings.defaultNoteType().name(), m_settings.defaultNoteType().id());
        }
        m_defaultType->setCurrentIndex(selected);
    }
    clearLayout(m_typeRowsLayout);
    for (const NoteType &type : displayedBuiltInNoteTypes())
        m_typeRowsLayout->addWidget(noteTypeRow(type, -1, 0));
    const int folded = collapsedTypeCount();
    m_moreLink->setVisible(folded >= 1);
    m_moreLink->setText(m_showingAllTypes ? tr("Show Fewer Types") : tr("Show %n More Type(s)", nullptr, folded));
    const QString profile = m_settings.industryProfile().name;
    m_profileDefaults->setVisible(m_settings.noteTypesCustomised());
    m_profileDefaults->setText(tr("Use %1 Defaults").arg(profile));
    m_profileDefaults->setAccessibleDescription(
        tr("Show exactly the note types suggested for the %1 profile").arg(profile));
    m_moreRow->setVisible(folded >= 1 || m_settings.noteTypesCustomised());
}

void NotePanelSettingsPane::rebuildCustomRows()
{
    clearLayout(m_customRowsLayout);
    const QList<NoteType> custom = m_settings.customNoteTypes();
    for (int i = 0; i < custom.size(); ++i)
        m_customRowsLayout->addWidget(noteTypeRow(custom.at(i), i, int(custom.size())));
    m_customRows->setVisible(!custom.isEmpty());
    m_noCustom->setVisible(custom.isEmpty() && !m_addingNoteType);
    m_addRow->setVisible(m_addingNoteType);
    m_addTypeWarning->setText(m_addTypeError.value_or(QString()));
    m_addTypeWarning->setVisible(m_addTypeError.has_value());
    m_addType->setEnabled(!SettingsForm::trimSpacesAndTabs(m_newTypeName->text()).isEmpty());
    m_addCustomType->setEnabled(!m_addingNoteType);
}

void NotePanelSettingsPane::rebuildSnippetRows()
{
    clearLayout(m_snippetRowsLayout);
    const QList<Snippet> snippets = m_settings.snippets();
    for (const Snippet &snippet : snippets) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new QLabel(snippet.name.isEmpty() ? QStringLiteral("Untitled Snippet") : snippet.name, row));
        QLabel *preview = SettingsForm::caption({}, row);
        preview->setWordWrap(false);
        preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QString oneLine = snippet.text;
        oneLine.replace(u'\n', u' ');
        preview->setText(oneLine);
        texts->addWidget(preview);
        layout->addLayout(texts, 1);
        auto *edit = iconButton(QStringLiteral("document-edit"), QStyle::SP_FileDialogDetailedView, tr("Edit snippet"),
                                row);
        edit->setAccessibleName(tr("Edit %1").arg(snippet.name));
        connect(edit, &QPushButton::clicked, this, [this, snippet] { editSnippet(snippet); });
        layout->addWidget(edit);
        auto *trash = iconButton(QStringLiteral("user-trash"), QStyle::SP_TrashIcon, tr("Delete snippet"), row);
        trash->setAccessibleName(tr("Delete %1").arg(snippet.name));
        connect(trash, &QPushButton::clicked, this, [this, snippet] { confirmDeleteSnippet(snippet); });
        layout->addWidget(trash);
        m_snippetRowsLayout->addWidget(row);
    }
    m_snippetRows->setVisible(!snippets.isEmpty());
    m_noSnippets->setVisible(snippets.isEmpty());
}

void NotePanelSettingsPane::refreshSimpleRows()
{
    const int billing = m_settings.billingUnitMinutes();
    int billingIndex = -1;
    for (int i = 0; i < 4; ++i) {
        if (kBillingUnits[i] == billing)
            billingIndex = i;
    }
    m_billing->setCurrentIndex(billingIndex); // a stored unit of another length selects nothing
    m_dateFormat->setCurrentIndex(int(LayoutConstants::DateFormatStyle::Value(m_settings.dateFormatStyle())));
    m_timeFormat->setCurrentIndex(int(LayoutConstants::TimeFormat::Value(m_settings.timeFormat())));
    SettingsForm::setCaptionText(m_dateFooter, dateTimeExample(m_settings));
    const PDFLabelMappings labels = m_settings.industryProfile().labelMappings;
    const QString attendees = headingText(m_settings.attendeesLabelOverride(), labels.attendeesLabel);
    if (m_attendees->text() != attendees)
        m_attendees->setText(attendees);
    const QString callWith = headingText(m_settings.callWithLabelOverride(), labels.callWithLabel);
    if (m_callWith->text() != callWith)
        m_callWith->setText(callWith);
}

void NotePanelSettingsPane::refreshAssistant()
{
    const AssistantAvailability availability = m_assistant.availability();
    const std::optional<AssistantRoute> route = m_assistant.currentRoute();
    SettingsForm::setStatus(m_availability, availabilityTitle(availability, route),
                            availability.kind() == AssistantAvailability::available ? StatusLabel::Kind::ok
                                                                                    : StatusLabel::Kind::neutral);
    m_availabilityDetail->setText(availabilityText(availability, route));
    m_availability->parentWidget()->setAccessibleName(m_availability->text() + QStringLiteral(". ")
                                                      + m_availabilityDetail->text());
    const auto server = m_assistant.serverURL();
    const auto model = m_assistant.model();
    const auto remote = m_assistant.remoteServerURL();
    m_serverFields->setVisible(server.has_value());
    if (server && !m_serverURL->hasFocus())
        m_serverURL->setText(*server);
    if (model && !m_model->hasFocus())
        m_model->setText(*model);
    if (remote && !m_remoteURL->hasFocus())
        m_remoteURL->setText(*remote);
    m_remoteKeyRow->setVisible(m_assistant.offersRemoteKey() && remote && !remote->isEmpty());
    {
        const QSignalBlocker block(m_aiEnabled);
        m_aiEnabled->setChecked(m_settings.aiEnabled());
    }
    m_aiOptions->setVisible(m_settings.aiEnabled());
    // The route choice means something only with a remote server to route to.
    m_policyRow->setVisible(remote.has_value() && !remote->isEmpty());
    const AIComputePolicy policy = m_settings.aiComputePolicy();
    m_policy->setCurrentIndex(int(AIComputePolicy::Value(policy)));
    m_policyCaption->setText(policyCaption(policy));
    {
        const QSignalBlocker block(m_autoFill);
        m_autoFill->setChecked(m_settings.autoFillDescription());
    }
    {
        const QSignalBlocker block(m_tidy);
        m_tidy->setChecked(m_settings.tidyAfterDictation());
    }
}

void NotePanelSettingsPane::settingsChanged(int key)
{
    using K = AppSettings::Key;
    switch (K(key)) {
    case K::customNoteTypes:
        rebuildCustomRows();
        rebuildTypeRows();
        break;
    case K::defaultNoteType:
    case K::hiddenNoteTypeIDs:
    case K::noteTypesCustomised:
    case K::industryProfile:
        rebuildTypeRows();
        refreshSimpleRows();
        break;
    case K::noteTemplates:
        rebuildTypeRows();
        rebuildCustomRows();
        break;
    case K::snippets:
        rebuildSnippetRows();
        break;
    case K::aiEnabled:
    case K::aiComputePolicy:
    case K::autoFillDescription:
    case K::tidyAfterDictation:
        refreshAssistant();
        break;
    default:
        refreshSimpleRows();
        break;
    }
}

// --- Sheets and confirmations ----------------------------------------------------------------------

TemplateEditorSheet *NotePanelSettingsPane::editTemplate(const NoteType &type)
{
    const QString stored = m_settings.noteTemplates().value(type.id());
    m_templateSheet = new TemplateEditorSheet(type, stored, m_settings, this);
    m_templateSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_templateSheet->open();
    return m_templateSheet;
}

SnippetEditorSheet *NotePanelSettingsPane::editSnippet(const Snippet &snippet)
{
    m_snippetSheet = new SnippetEditorSheet(snippet, m_settings, this);
    m_snippetSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_snippetSheet->open();
    return m_snippetSheet;
}

QMessageBox *NotePanelSettingsPane::confirmDeleteNoteType(const NoteType &type)
{
    auto *alert = SettingsForm::alert(this, QMessageBox::Warning, tr("Delete Note Type?"),
                                      tr("Delete “%1”? This can't be undone.").arg(type.name()));
    QPushButton *remove = alert->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    connect(alert, &QMessageBox::finished, this, [this, alert, remove, id = type.id()] {
        if (alert->clickedButton() == remove)
            m_settings.deleteCustomNoteType(id);
    });
    m_confirmation = alert;
    alert->open();
    return alert;
}

QMessageBox *NotePanelSettingsPane::confirmDeleteSnippet(const Snippet &snippet)
{
    auto *alert = SettingsForm::alert(this, QMessageBox::Warning, tr("Delete Snippet?"),
                                      tr("Delete the snippet “%1”? This can't be undone.").arg(snippet.name));
    QPushButton *remove = alert->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    connect(alert, &QMessageBox::finished, this, [this, alert, remove, id = snippet.id] {
        if (alert->clickedButton() != remove)
            return;
        QList<Snippet> snippets = m_settings.snippets();
        snippets.removeIf([&](const Snippet &s) { return s.id == id; });
        m_settings.setSnippets(snippets);
    });
    m_confirmation = alert;
    alert->open();
    return alert;
}

// --- Lifecycle -------------------------------------------------------------------------------------

void NotePanelSettingsPane::paneAppeared()
{
    if (!m_collapsedTypeIDs) {
        computeCollapsedSet();
        rebuildTypeRows();
    }
    m_assistant.refreshAvailability();
    if (!m_timer) {
        m_timer = std::make_unique<PollTimer>(*m_services.timers, 2000, [this] { m_assistant.refreshAvailability(); });
    }
}

void NotePanelSettingsPane::paneDisappeared()
{
    m_timer.reset();
}

} // namespace quillane
