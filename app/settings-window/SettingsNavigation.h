#pragma once

#include "app/settings-window/SettingsSection.h"

#include <QObject>

namespace quillane {

// Which pane the settings window shows. Never empty; not stored, so every launch starts at General.
class SettingsNavigation : public QObject
{
    Q_OBJECT
public:
    explicit SettingsNavigation(QObject *parent = nullptr) : QObject(parent) {}

    SettingsSection selectedSection() const { return m_selected; }
    void setSelectedSection(SettingsSection section);

signals:
    void selectedSectionChanged(quillane::SettingsSection section);

private:
    SettingsSection m_selected = SettingsSection::general;
};

} // namespace quillane
