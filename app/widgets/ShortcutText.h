#pragma once

#include <QCoreApplication>
#include <QKeyCombination>
#include <QString>
#include <QStringList>

namespace quillane {

// The one way a key combination is written on screen, as the desktop writes it: the panel's
// tooltips, the tray menu, the settings window and the welcome guide all read it from here.
//
// Modifier flags are Qt's: Control, Alt, Shift and Meta, which is the Super key.
class ShortcutText
{
    Q_DECLARE_TR_FUNCTIONS(quillane::ShortcutText)

public:
    // "Ctrl+Alt+Shift+Super+N": "Space" for a single space, otherwise the name upper-cased.
    static QString displayString(const QString &name, Qt::KeyboardModifiers flags);
    // The same, one part per key ("Ctrl", "Alt", "N"), for drawing each key on its own.
    static QStringList displayParts(const QString &name, Qt::KeyboardModifiers flags);
    // A key that types no character (Return, Esc, Tab, the arrows, F1...) under the name Qt gives it,
    // after the modifiers written as above: "Ctrl+Return".
    static QString displayString(QKeyCombination combination);
    static QStringList displayParts(QKeyCombination combination);
};

} // namespace quillane
