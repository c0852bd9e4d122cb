#pragma once

#include "platform/desktop/DesktopShortcuts.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillane {

// KDE Plasma's global shortcuts, read from the file its shortcut daemon keeps (kglobalshortcutsrc)
// through KConfig: per component, lines "action=active shortcuts,default shortcuts,friendly name"
// (older files hold the active shortcuts alone), a list whose commas within an item are escaped,
// several shortcuts of an action separated by tabs, written as Qt writes key sequences, and control
// characters, backslashes and blanks at either end escaped as KConfig escapes them ("\t", "\s"…).
class PlasmaDesktopShortcuts final : public DesktopShortcuts
{
public:
    explicit PlasmaDesktopShortcuts(QString path);

    // The user's file in the configuration folder.
    static QString userFile();

    // Only a regular file is read (a FIFO or a device would never end), and only within the limits
    // of DesktopShortcuts.
    QList<HotKeyCombination> heldCombinations() const override;
    // Watches the file and its folder, as KConfig replaces the file rather than writing into it.
    std::unique_ptr<QObject> watchChanges(std::function<void()> changed) const override;

    // What a file's contents hold, line and entry limits applied.
    static QList<HotKeyCombination> parseContents(const QByteArray &contents);

    // One shortcut ("Meta+Ctrl+Alt+N"): none when it isn't a key sequence of one combination. A key
    // this application never uses reads as keysym 0.
    static std::optional<HotKeyCombination> parseShortcut(const QString &shortcut);

    // An entry's value as KConfig reads it: its escapes undone, then split as a list.
    static QStringList entryValue(QByteArrayView value);

private:
    QString m_path;
};

} // namespace quillane
