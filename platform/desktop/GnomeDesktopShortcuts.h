#pragma once

#include "platform/desktop/DesktopShortcuts.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

// GNOME's own shortcuts, read through GSettings from the keybinding schemas of the window manager,
// the shell, mutter and the media keys (with the user's custom keybindings). A schema that is not
// installed is passed over: not every GNOME has all four.
class GnomeDesktopShortcuts final : public DesktopShortcuts
{
public:
    static const QStringList kSchemas;
    static constexpr const char *kCustomSchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
    static constexpr const char *kCustomListKey = "custom-keybindings";

    explicit GnomeDesktopShortcuts(QStringList schemas = kSchemas);

    QList<HotKeyCombination> heldCombinations() const override;

    // One accelerator in GTK's notation ("<Primary><Alt>t", "<Super>1"): none when it can't be read.
    // A key this application never uses (F1, Left, a modifier it doesn't know) reads as keysym 0.
    static std::optional<HotKeyCombination> parseAccelerator(const QString &accelerator);

private:
    QStringList m_schemas;
};

} // namespace quillane
