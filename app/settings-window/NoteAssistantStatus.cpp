/*
 * Joins the assistant and the app settings behind one status interface. Getters pass straight
 * through and cache nothing, so a reader gets the current value. Setters write to the settings and
 * then ask the assistant to check itself again, and its change signals come back out as
 * statusChanged. Both objects are held by reference and must outlive this one.
 */
#include "app/settings-window/NoteAssistantStatus.h"

#include "app/assistant/NoteAssistant.h"
#include "app/settings/AppSettings.h"

namespace quillane {

NoteAssistantStatus::NoteAssistantStatus(NoteAssistant &assistant, AppSettings &settings, QObject *parent)
    : AssistantStatusSource(parent), m_assistant(assistant), m_settings(settings)
{
    // Three sources feed the same signal, so a listener should read all the values again.
    connect(&m_assistant, &NoteAssistant::availabilityChanged, this, &AssistantStatusSource::statusChanged);
    connect(&m_assistant, &NoteAssistant::onDeviceStatusChanged, this, &AssistantStatusSource::statusChanged);
    connect(&m_assistant, &NoteAssistant::privateCloudStatusChanged, this, &AssistantStatusSource::statusChanged);
}

AssistantAvailability NoteAssistantStatus::availability() const
{
    return m_assistant.availability();
}

std::optional<AssistantRoute> NoteAssistantStatus::currentRoute() const
{
    return m_assistant.currentRoute();
}

void NoteAssistantStatus::refreshAvailability()
{
    m_assistant.refreshAvailability();
}

std::optional<QString> NoteAssistantStatus::serverURL() const
{
    return m_settings.aiServerURL();
}

void NoteAssistantStatus::setServerURL(const QString &url)
{
    // Stored before the refresh, which could otherwise still look at the old address; the model
    // and the remote server below keep the same order.
    m_settings.setAiServerURL(url);
    m_assistant.refreshAvailability();
}

std::optional<QString> NoteAssistantStatus::model() const
{
    return m_settings.aiModel();
}

void NoteAssistantStatus::setModel(const QString &model)
{
    m_settings.setAiModel(model);
    m_assistant.refreshAvailability();
}

std::optional<QString> NoteAssistantStatus::remoteServerURL() const
{
    return m_settings.aiRemoteServerURL();
}

void NoteAssistantStatus::setRemoteServerURL(const QString &url)
{
    m_settings.setAiRemoteServerURL(url);
    m_assistant.refreshAvailability();
}

} // namespace quillane
