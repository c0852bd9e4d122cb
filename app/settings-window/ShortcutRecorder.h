#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QKeyEvent;

namespace quillane {

class AppSettings;
class KeyboardShortcutManager;

// Records the global shortcut from the keyboard. While recording it filters every key press of
// the application (and the shortcut-override query before it), so no menu, button or shortcut of
// ours sees the keys; the live global shortcut is released meanwhile so the old one can't start
// a note. A refused key leaves the settings alone and explains why.
class ShortcutRecorder : public QObject
{
    Q_OBJECT
public:
    ShortcutRecorder(AppSettings &settings, KeyboardShortcutManager &manager, QObject *parent = nullptr);
    ~ShortcutRecorder() override;

    bool isRecording() const { return m_recording; }
    std::optional<QString> hint() const { return m_hint; }

    void startRecording();
    // Harmless when not recording. Registers the stored shortcut again.
    void stopRecording();
    // One key press while recording; `key` is a Qt::Key.
    void handleKey(int key, Qt::KeyboardModifiers modifiers);
    void turnOff();
    void resetToDefault();

    // The key a Qt::Key names for the shortcut rules: "a"-"z", "0"-"9", " ", other printable ASCII
    // in lower case; empty for keys without a character (F-keys, arrows, dead keys).
    static QString keyName(int key);
    // Shift, Control, Alt, Meta and the like, pressed on their own while the user builds a chord.
    static bool isModifierKey(int key);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHint(std::optional<QString> hint);

    AppSettings &m_settings;
    KeyboardShortcutManager &m_manager;
    bool m_recording = false;
    std::optional<QString> m_hint;
};

} // namespace quillane
