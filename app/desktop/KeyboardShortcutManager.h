#pragma once

#include "platform/desktop/DesktopShortcutsSnapshot.h"
#include "platform/desktop/HotKeyFacility.h"

#include <QChar>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

class AppSettings;

// The one system-wide shortcut that starts a note from anywhere (by default Ctrl+Alt+Super+N). Reads the combination
// from the settings, repairs one that can't work, registers it with the hot-key facility and publishes whether it is
// live. The static functions are the key rules that the settings window's recorder shares with it. Main thread only.
//
// Modifier flags are Qt's: Control, Alt, Shift and Meta, which is the Super key.
class KeyboardShortcutManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
public:
    enum class Status { active, disabled, unavailable };
    Q_ENUM(Status)

    // A key that the shortcut can use: a letter "a"-"z" or a digit "0"-"9" of the main row.
    struct Key
    {
        QChar character; // lower-case
        quint32 keysym = 0;
        bool operator==(const Key &) const = default;
    };

    static constexpr const char *kDefaultKey = "n";
    static constexpr int kDefaultModifiers = 11; // Ctrl, Alt and Super

    // `desktop` holds the shortcuts the desktop keeps for itself; without it only the X grab test
    // finds a clash. When it changes (its first reading comes in after the start) the live shortcut
    // is checked against it again.
    KeyboardShortcutManager(AppSettings &settings, HotKeyFacility &facility,
                            const DesktopShortcutsSnapshot *desktop = nullptr, QObject *parent = nullptr);
    ~KeyboardShortcutManager() override;

    // Made on first use with the shared settings, the X11 hot-key facility and the snapshot of this
    // session's desktop.
    static KeyboardShortcutManager &shared();

    // --- Key rules shared with the recorder -----------------------------------------------------
    static std::optional<Key> keyNamed(const QString &name);
    // 1 Ctrl, 2 Alt, 4 Shift, 8 Super; other flags are ignored.
    static int modifierBitmask(Qt::KeyboardModifiers flags);
    // The inverse; a mask without any of the four bits means Ctrl, Alt and Super.
    static Qt::KeyboardModifiers modifierFlags(int bitmask);
    // At least one of Ctrl, Alt and Super, and a key that exists.
    static bool isValidCombination(const std::optional<Key> &key, Qt::KeyboardModifiers flags);
    // A combination the desktop has bound for itself, which the recorder refuses.
    bool isReservedShortcut(const QString &name, Qt::KeyboardModifiers flags) const;
    // The shortcut the settings hold, written as ShortcutText writes every shortcut (a mask
    // without modifiers reads as the default's), whether or not it is turned on; a stored combination that can't work
    // reads as the default it is repaired to.
    static QString displayString(const AppSettings &settings);
    // The form the hot-key facility registers.
    static HotKeyCombination hotKeyCombination(const Key &key, Qt::KeyboardModifiers flags);

    // --- The registration -------------------------------------------------------------------------
    // Stores the action and registers the combination from the settings (or shows `disabled`).
    void configure(std::function<void()> action);
    // Registers a newly recorded combination; does nothing before the first `configure`.
    void updateShortcut(const QString &keyName, int modifierBitmask);

    // `disabled` until the first `configure`, so nothing claims to be live before it is.
    Status status() const { return m_status; }
    bool hasRegistration() const { return m_registration != nullptr; }
    // The recorder releases the live shortcut while it records, so the old one doesn't fire.
    void releaseRegistration()
    {
        m_registration.reset();
        m_released = true;
    }
    const std::function<void()> &onShortcutTriggered() const { return m_onShortcutTriggered; }
    // At quit: unregisters and forgets the action.
    void tearDown();

signals:
    void statusChanged(quillane::KeyboardShortcutManager::Status status);

private:
    struct Combination
    {
        Key key;
        Qt::KeyboardModifiers flags;
    };
    Combination shortcutFromSettings();
    Combination validatedOrRepaired(const QString &keyName, int bitmask);
    void registerCombination(const Combination &combination, const std::function<void()> &action);
    void setStatus(Status status);
    bool desktopHolds(const HotKeyCombination &combination) const;
    void desktopShortcutsChanged();

    AppSettings &m_settings;
    HotKeyFacility &m_facility;
    const DesktopShortcutsSnapshot *m_desktop;
    // The combination last registered or refused, and whether the desktop held it then.
    std::optional<Combination> m_registered;
    bool m_heldByDesktop = false;
    // Released for a recording: nothing registers again until the next configure or update.
    bool m_released = false;
    Status m_status = Status::disabled;
    std::unique_ptr<HotKeyRegistration> m_registration;
    std::function<void()> m_onShortcutTriggered;
};

} // namespace quillane
