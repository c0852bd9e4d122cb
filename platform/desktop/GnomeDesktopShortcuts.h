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

    // Custom keybindings past DesktopShortcuts::kMaxEntries are not read.
    QList<HotKeyCombination> heldCombinations() const override;
    // GSettings' `changed` of each schema, the list of custom keybindings among them, delivered
    // through GLib's default main context, which Qt's event loop runs.
    std::unique_ptr<QObject> watchChanges(std::function<void()> changed) const override;

    // One accelerator in GTK's notation ("<Primary><Alt>t", "<Super>1", "<Super>comma"): none when
    // it can't be read. A key this application never uses (F1, Left, a modifier it doesn't know)
    // reads as keysym 0; a character key is read by its character or by its keysym name.
    static std::optional<HotKeyCombination> parseAccelerator(const QString &accelerator);

private:
    QStringList m_schemas;
};

} // namespace quillane
