/*
 * Declares a widget that sits between the stored settings and the live state of the assistant,
 * holding both by reference. The static functions take their whole input as arguments, so their
 * wording can be had without building the widget. The accessors hand out some of the child
 * widgets, while the server and key fields stay private.
 */
#pragma once

#include "app/settings-window/AssistantStatusSource.h"

#include "Vellumcraft/AIComputePolicy.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace quillane {

class AppSettings;
class StatusLabel;

// The writing assistant: whether it can be reached, its model servers and the remote server's key,
// and what it is allowed to do in the panel.
class AssistantSettingsGroup : public QWidget
{
    Q_OBJECT
public:
    AssistantSettingsGroup(AppSettings &settings, AssistantStatusSource &assistant, QWidget *parent = nullptr);

    static QString availabilityTitle(const AssistantAvailability &availability, std::optional<AssistantRoute> route);
    // The route is optional because requests may be going nowhere, so an empty one is ordinary
    // input.
    static QString availabilityText(const AssistantAvailability &availability, std::optional<AssistantRoute> route);
    static QString policyCaption(AIComputePolicy policy);

    StatusLabel *availabilityLine() const { return m_availability; }
    QLabel *availabilityDetail() const { return m_availabilityDetail; }
    QCheckBox *assistantToggle() const { return m_aiEnabled; }
    QWidget *policyRow() const { return m_policyRow; }
    QComboBox *policyPicker() const { return m_policy; }
    QWidget *assistantOptions() const { return m_aiOptions; }

private:
    void refresh();

    // Both are references, so the settings and the source must outlive this widget.
    AppSettings &m_settings;
    AssistantStatusSource &m_assistant;

    // None of these pointers has an initialiser, so the constructor must set each one before
    // anything reads it.
    StatusLabel *m_availability;
    QLabel *m_availabilityDetail;
    QWidget *m_serverFields;
    QLineEdit *m_serverURL;
    QLineEdit *m_model;
    QLineEdit *m_remoteURL;
    QLineEdit *m_remoteKey;
    QWidget *m_remoteKeyRow;
    QCheckBox *m_aiEnabled;
    QWidget *m_aiOptions;
    QWidget *m_policyRow;
    QComboBox *m_policy;
    QLabel *m_policyCaption;
    QCheckBox *m_autoFill;
    QCheckBox *m_tidy;
};

} // namespace quillane
