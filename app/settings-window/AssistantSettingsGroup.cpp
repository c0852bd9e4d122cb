/*
 * Builds the assistant's part of the settings window and keeps it in step with two sources, the
 * stored settings and the assistant's status source. An edit goes straight to a setter of one of
 * them. What is shown comes back through refresh, which rereads both at the end of construction,
 * when one of the four settings shown here changes and when the assistant reports a new status.
 * Because refresh writes to the very widgets the user edits, it blocks the check boxes' signals
 * and leaves a text field that has the focus alone.
 */
#include "app/settings-window/AssistantSettingsGroup.h"

#include "app/settings-window/SettingsForm.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/ShortcutText.h"
#include "app/widgets/StatusLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillane {

// Creates the widgets, wires their edits, then subscribes to both sources. The two references are
// kept, so the settings and the status source must outlive this widget.
AssistantSettingsGroup::AssistantSettingsGroup(AppSettings &settings, AssistantStatusSource &assistant, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_assistant(assistant)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Made without a parent, as are the widgets below: adding them to a layout hands them to the
    // widget that layout belongs to, which then deletes them.
    m_availability = new StatusLabel;
    m_availabilityDetail = SettingsForm::caption({});
    auto *availabilityColumn = new QWidget;
    auto *availabilityLayout = new QVBoxLayout(availabilityColumn);
    availabilityLayout->setContentsMargins(0, 0, 0, 0);
    availabilityLayout->setSpacing(2);
    availabilityLayout->addWidget(m_availability);
    availabilityLayout->addWidget(m_availabilityDetail);
    column->addWidget(availabilityColumn);

    // One container for the server, model, remote and key rows, so that refresh can hide them
    // together.
    m_serverFields = new QWidget;
    auto *serverLayout = new QVBoxLayout(m_serverFields);
    serverLayout->setContentsMargins(0, 0, 0, 0);
    m_serverURL = new QLineEdit;
    m_serverURL->setPlaceholderText(QStringLiteral("http://127.0.0.1:8080/v1"));
    m_serverURL->setMinimumWidth(240);
    // Comes on Return or when the field loses the focus, not on each keystroke, so a half-typed
    // address is never tried. The address is stored before availability is looked up again, or the
    // check would still use the old one.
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
        // The key row and the route choice depend on whether this address is empty, so they are
        // brought up to date here without waiting for a status change.
        refresh();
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
        // Return saves the key and empties the field; leaving the field afterwards can end the
        // editing again, now with no text. Stopping here keeps that second round from replacing
        // the saved key with a blank one, and keeps the placeholder that tells how the saving
        // went.
        if (key.trimmed().isEmpty())
            return;
        const bool kept = m_assistant.setRemoteKey(key);
        // Emptied whether or not the key was kept, so it doesn't stay in the field, and the
        // placeholder set next becomes visible. After a failure the key has to be typed again.
        m_remoteKey->clear();
        m_remoteKey->setPlaceholderText(kept ? tr("Saved in the desktop's keyring")
                                             : tr("The key couldn't be saved in the desktop's keyring"));
    });
    m_remoteKeyRow = SettingsForm::labelledRow(tr("Key"), m_remoteKey);
    serverLayout->addWidget(m_remoteKeyRow);
    column->addWidget(m_serverFields);

    m_aiEnabled = new QCheckBox(tr("Use the assistant in the note panel"));
    column->addWidget(SettingsForm::toggleRow(
        m_aiEnabled,
        tr("Adds a sparkles menu to suggest a description and type (%1), tidy the text or expand "
           "points into a note. Only what's in the note is used.")
            .arg(ShortcutText::displayString(QStringLiteral("s"), Qt::ControlModifier | Qt::AltModifier))));
    connect(m_aiEnabled, &QCheckBox::toggled, this, [this](bool on) { m_settings.setAiEnabled(on); });
    m_aiOptions = new QWidget;
    auto *options = new QVBoxLayout(m_aiOptions);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(10);
    m_policy = new QComboBox;
    // The order of these items matters: the handler below uses the row as an index into
    // allCases(), and refresh uses the policy's numeric value as the row. A new or moved policy
    // has to change in all three places.
    m_policy->addItems({tr("On this computer only"), tr("Prefer this computer"), tr("Prefer the remote model server")});
    // The activated signal comes from the user's choice alone, so setCurrentIndex in refresh
    // doesn't end up here and needs no signal blocker.
    connect(m_policy, &QComboBox::activated, this, [this](int index) {
        const AIComputePolicy policy = AIComputePolicy::allCases().at(index);
        // Choosing the row already selected also gives this signal. The comparison has to come
        // before the setter, after which both sides would be equal, and it spares a needless
        // availability check.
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
    column->addWidget(m_aiOptions);

    // Other settings are ignored, as nothing shown here depends on them. This is also how ticking
    // the assistant's box reveals its options: the box only stores the setting, and the change
    // reported back runs refresh.
    connect(&m_settings, &AppSettings::changed, this, [this](AppSettings::Key key) {
        using K = AppSettings::Key;
        if (key == K::aiEnabled || key == K::aiComputePolicy || key == K::autoFillDescription
            || key == K::tidyAfterDictation)
            refresh();
    });
    connect(&m_assistant, &AssistantStatusSource::statusChanged, this, &AssistantSettingsGroup::refresh);
    // Last, since refresh uses nearly every widget made above.
    refresh();
}

// With no route given, an available assistant counts as running on this computer, since an empty
// optional equals no route.
QString AssistantSettingsGroup::availabilityTitle(const AssistantAvailability &availability,
                                                  std::optional<AssistantRoute> route)
{
    if (availability.kind() != AssistantAvailability::available)
        return tr("The assistant isn't available");
    return route == AssistantRoute::privateCloud ? tr("Available — remote model server")
                                                 : tr("Available — on this computer");
}

QString AssistantSettingsGroup::availabilityText(const AssistantAvailability &availability,
                                                 std::optional<AssistantRoute> route)
{
    switch (availability.kind()) {
    case AssistantAvailability::available:
        return route == AssistantRoute::privateCloud ? tr("Requests are sent to the remote model server you set up.")
                                                     : tr("Requests run on this computer; nothing leaves it.");
    case AssistantAvailability::deviceNotEligible:
        return tr("This computer can't run the assistant, so the assistant menu is hidden.");
    case AssistantAvailability::modelServerNotRunning:
        return tr("Start the model server on this computer, or set its address below.");
    case AssistantAvailability::modelNotReady:
        return tr("The model server is loading its model. Try again later.");
    case AssistantAvailability::unavailable:
        // The one text not written here: the status source's own reason is shown as it stands.
        return availability.reason();
    }
    return {};
}

QString AssistantSettingsGroup::policyCaption(AIComputePolicy policy)
{
    switch (policy) {
    case AIComputePolicy::onDeviceOnly:
        return tr("Notes never leave this computer. If the model server here isn't available, the "
                  "assistant is off.");
    case AIComputePolicy::preferOnDevice:
        return tr("Runs on this computer; uses the remote model server only when the one here isn't "
                  "available.");
    case AIComputePolicy::preferPrivateCloud:
        return tr("Uses the remote model server when it's available, otherwise this computer. Note text "
                  "is sent to that server.");
    }
    return {};
}

void AssistantSettingsGroup::refresh()
{
    // Read once, so that the title, its colour and the detail below describe the same state.
    const AssistantAvailability availability = m_assistant.availability();
    const std::optional<AssistantRoute> route = m_assistant.currentRoute();
    SettingsForm::setStatus(m_availability, availabilityTitle(availability, route),
                            availability.kind() == AssistantAvailability::available ? StatusLabel::Kind::ok
                                                                                    : StatusLabel::Kind::neutral);
    m_availabilityDetail->setText(availabilityText(availability, route));
    // Reads both labels back, so it must follow their update. The column around them then carries
    // one accessible name, the title and the detail joined by a full stop.
    m_availability->parentWidget()->setAccessibleName(m_availability->text() + QStringLiteral(". ")
                                                      + m_availabilityDetail->text());
    const auto server = m_assistant.serverURL();
    const auto model = m_assistant.model();
    const auto remote = m_assistant.remoteServerURL();
    // No value hides the whole block, while an empty address keeps it visible, ready to be filled
    // in.
    m_serverFields->setVisible(server.has_value());
    // A status change can arrive while the user is typing, and setText would then wipe out the
    // unfinished address. The same guard protects the two fields below.
    if (server && !m_serverURL->hasFocus())
        m_serverURL->setText(*server);
    if (model && !m_model->hasFocus())
        m_model->setText(*model);
    if (remote && !m_remoteURL->hasFocus())
        m_remoteURL->setText(*remote);
    m_remoteKeyRow->setVisible(m_assistant.offersRemoteKey() && remote && !remote->isEmpty());
    {
        // Without the blocker, setChecked would emit toggled when the state differs, and showing a
        // setting would store it again.
        const QSignalBlocker block(m_aiEnabled);
        m_aiEnabled->setChecked(m_settings.aiEnabled());
    }
    // Hides the options without touching them: the policy and the two check boxes keep their
    // stored values for when the assistant is turned on again.
    m_aiOptions->setVisible(m_settings.aiEnabled());
    // The route choice means something only with a remote server to route to.
    m_policyRow->setVisible(remote.has_value() && !remote->isEmpty());
    // Filled in even while the row is hidden, so the stored choice is already right once a remote
    // address makes the row appear.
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

} // namespace quillane
