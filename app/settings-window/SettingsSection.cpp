/*
 * Derives a section's labels and icon name from its enum value.
 */
#include "app/settings-window/SettingsSection.h"

namespace quillane {

QString SettingsSection::title() const
{
    return displayName();
}

QString SettingsSection::symbolName() const
{
    switch (m_value) {
    case general:
        return QStringLiteral("preferences-system");
    case filing:
        return QStringLiteral("folder");
    case notePanel:
        return QStringLiteral("document-edit");
    case document:
        return QStringLiteral("text-x-generic");
    case shortcuts:
        return QStringLiteral("input-keyboard");
    }
    // Not reached for a listed section; without a default case, compilers can warn when a new
    // section lacks an icon.
    return {};
}

QString SettingsSection::accessibilityLabel() const
{
    return tr("%1 settings").arg(title());
}

} // namespace quillane
