#pragma once

#include "app/settings-window/AssistantStatusSource.h"

namespace quillane {

class AppSettings;
class NoteAssistant;

// The settings window's view of the real assistant: its availability and route, and the model
// servers it is set to use.
class NoteAssistantStatus final : public AssistantStatusSource
{
    Q_OBJECT

public:
    NoteAssistantStatus(NoteAssistant &assistant, AppSettings &settings, QObject *parent = nullptr);

    AssistantAvailability availability() const override;
    std::optional<AssistantRoute> currentRoute() const override;
    void refreshAvailability() override;
    std::optional<QString> serverURL() const override;
    void setServerURL(const QString &url) override;
    std::optional<QString> model() const override;
    void setModel(const QString &model) override;
    std::optional<QString> remoteServerURL() const override;
    void setRemoteServerURL(const QString &url) override;

private:
    NoteAssistant &m_assistant;
    AppSettings &m_settings;
};

} // namespace quillane
