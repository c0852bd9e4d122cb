#pragma once

#include "Vellumcraft/StoredEnum.h"

#include <QCoreApplication>
#include <QString>

namespace quillane {

// The panes of the settings window, in sidebar order. Stored (and identified) by fixed strings;
// nothing else makes a section.
class SettingsSection : public StoredEnum<SettingsSection>
{
    Q_DECLARE_TR_FUNCTIONS(SettingsSection)

public:
    enum Value : quint8 { general, filing, notePanel, document, shortcuts };
    static constexpr EnumCase<Value> cases[] = {{general, "general", "General"},
                                                {filing, "filing", "Filing"},
                                                {notePanel, "notePanel", "Note Panel"},
                                                {document, "document", "Document"},
                                                {shortcuts, "shortcuts", "Shortcuts"}};

    constexpr SettingsSection(Value v = general) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // The sidebar label and the window title.
    QString title() const;
    // The name of the themed icon drawn beside the title.
    QString symbolName() const;
    // "General settings", ...
    QString accessibilityLabel() const;

private:
    Value m_value;
};

} // namespace quillane
