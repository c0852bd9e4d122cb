#include "app/desktop/KeyboardShortcutManager.h"

#include "app/settings/AppSettings.h"
#include "app/widgets/ShortcutText.h"
#include "platform/desktop/X11HotKeyFacility.h"

#include <QKeySequence>

namespace quillane {

namespace {
constexpr int kControlBit = 1;
constexpr int kAltBit = 2;
constexpr int kShiftBit = 4;
constexpr int kSuperBit = 8;
} // namespace

KeyboardShortcutManager::KeyboardShortcutManager(AppSettings &settings, HotKeyFacility &facility,
                                                 const DesktopShortcutsSnapshot *desktop, QObject *parent)
    : QObject(parent), m_settings(settings), m_facility(facility), m_desktop(desktop)
{
    if (m_desktop)
        connect(m_desktop, &DesktopShortcutsSnapshot::changed, this, &KeyboardShortcutManager::desktopShortcutsChanged);
}

KeyboardShortcutManager::~KeyboardShortcutManager() = default;

KeyboardShortcutManager &KeyboardShortcutManager::shared()
{
    static X11HotKeyFacility *facility = new X11HotKeyFacility;
    static KeyboardShortcutManager *instance = new KeyboardShortcutManager(AppSettings::shared(), *facility,
                                                                           DesktopShortcutsSnapshot::forSession());
    return *instance;
}

std::optional<KeyboardShortcutManager::Key> KeyboardShortcutManager::keyNamed(const QString &name)
{
    const QString lower = name.toLower();
    if (lower.size() != 1)
        return std::nullopt;
    const char16_t c = lower.front().unicode();
    // Letters and digits of the main row: their keysyms are their ASCII codes.
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
        return Key{QChar(c), quint32(c)};
    return std::nullopt;
}

int KeyboardShortcutManager::modifierBitmask(Qt::KeyboardModifiers flags)
{
    int mask = 0;
    if (flags & Qt::ControlModifier)
        mask |= kControlBit;
    if (flags & Qt::AltModifier)
        mask |= kAltBit;
    if (flags & Qt::ShiftModifier)
        mask |= kShiftBit;
    if (flags & Qt::MetaModifier)
        mask |= kSuperBit;
    return mask;
}

Qt::KeyboardModifiers KeyboardShortcutManager::modifierFlags(int bitmask)
{
    Qt::KeyboardModifiers flags;
    if (bitmask & kControlBit)
        flags |= Qt::ControlModifier;
    if (bitmask & kAltBit)
        flags |= Qt::AltModifier;
    if (bitmask & kShiftBit)
        flags |= Qt::ShiftModifier;
    if (bitmask & kSuperBit)
        flags |= Qt::MetaModifier;
    if (!flags)
        flags = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return flags;
}

bool KeyboardShortcutManager::isValidCombination(const std::optional<Key> &key, Qt::KeyboardModifiers flags)
{
    return key.has_value() && (flags & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool KeyboardShortcutManager::isReservedShortcut(const QString &name, Qt::KeyboardModifiers flags) const
{
    // Named as the recorder names keys, so a comma or a space is checked as well as a letter.
    const QString lower = name.toLower();
    if (lower.size() != 1)
        return false;
    const std::optional<Key> key = keyNamed(lower);
    return desktopHolds(hotKeyCombination(key.value_or(Key{lower.front(), lower.front().unicode()}), flags));
}

QString KeyboardShortcutManager::displayString(const AppSettings &settings)
{
    const Qt::KeyboardModifiers flags = modifierFlags(settings.keyboardShortcutModifiers() & 0xF);
    const std::optional<Key> key = keyNamed(settings.keyboardShortcutKey());
    // A stored combination that can't work is put back to the default when it is next registered,
    // and is shown as that default until then: upper-cased it could pass for a key it is not ("ı"
    // shows as "I").
    if (!isValidCombination(key, flags))
        return ShortcutText::displayString(QString::fromLatin1(kDefaultKey), modifierFlags(kDefaultModifiers));
    return ShortcutText::displayString(QString(key->character), flags);
}

HotKeyCombination KeyboardShortcutManager::hotKeyCombination(const Key &key, Qt::KeyboardModifiers flags)
{
    HotKeyModifiers modifiers;
    if (flags & Qt::ControlModifier)
        modifiers |= HotKeyModifier::Control;
    if (flags & Qt::AltModifier)
        modifiers |= HotKeyModifier::Alt;
    if (flags & Qt::ShiftModifier)
        modifiers |= HotKeyModifier::Shift;
    if (flags & Qt::MetaModifier)
        modifiers |= HotKeyModifier::Super;
    return {key.keysym, modifiers};
}

KeyboardShortcutManager::Combination KeyboardShortcutManager::validatedOrRepaired(const QString &keyName, int bitmask)
{
    const Qt::KeyboardModifiers flags = modifierFlags(bitmask);
    const auto key = keyNamed(keyName);
    if (isValidCombination(key, flags))
        return {*key, flags};
    // A combination that can't work is quietly put back to the default, so the shortcut still works.
    m_settings.setKeyboardShortcutKey(QString::fromLatin1(kDefaultKey));
    m_settings.setKeyboardShortcutModifiers(kDefaultModifiers);
    return {*keyNamed(QString::fromLatin1(kDefaultKey)), modifierFlags(kDefaultModifiers)};
}

KeyboardShortcutManager::Combination KeyboardShortcutManager::shortcutFromSettings()
{
    return validatedOrRepaired(m_settings.keyboardShortcutKey(), m_settings.keyboardShortcutModifiers());
}

void KeyboardShortcutManager::configure(std::function<void()> action)
{
    m_registration.reset();
    m_released = false;
    m_onShortcutTriggered = std::move(action);
    const Combination combination = shortcutFromSettings();
    if (m_settings.globalShortcutEnabled())
        registerCombination(combination, m_onShortcutTriggered);
    else
        setStatus(Status::disabled);
}

void KeyboardShortcutManager::updateShortcut(const QString &keyName, int modifierBitmask)
{
    if (!m_onShortcutTriggered)
        return;
    m_registration.reset();
    m_released = false;
    const Combination combination = validatedOrRepaired(keyName, modifierBitmask);
    if (m_settings.globalShortcutEnabled())
        registerCombination(combination, m_onShortcutTriggered);
    else
        setStatus(Status::disabled);
}

void KeyboardShortcutManager::registerCombination(const Combination &combination, const std::function<void()> &action)
{
    const HotKeyCombination hotKey = hotKeyCombination(combination.key, combination.flags);
    m_registration.reset();
    m_registered = combination;
    m_heldByDesktop = desktopHolds(hotKey);
    // GNOME and Plasma often hold their shortcuts without an X grab, so they are asked first;
    // elsewhere a refused test grab is the clash with the desktop as well as with any other program.
    if (!m_heldByDesktop && m_facility.testRegistration(hotKey)) {
        m_registration = m_facility.registerHotKey(hotKey, action);
        if (m_registration) {
            setStatus(Status::active);
            return;
        }
    }
    m_registration.reset();
    setStatus(Status::unavailable);
}

void KeyboardShortcutManager::tearDown()
{
    m_registration.reset();
    m_onShortcutTriggered = nullptr;
}

bool KeyboardShortcutManager::desktopHolds(const HotKeyCombination &combination) const
{
    return m_desktop && m_desktop->holds(combination);
}

void KeyboardShortcutManager::desktopShortcutsChanged()
{
    // The shortcut was registered before the desktop's shortcuts were read, or the user has changed
    // them since: it is registered again only where the answer for it changed.
    if (!m_onShortcutTriggered || !m_registered || m_released || !m_settings.globalShortcutEnabled())
        return;
    if (desktopHolds(hotKeyCombination(m_registered->key, m_registered->flags)) == m_heldByDesktop)
        return;
    registerCombination(*m_registered, m_onShortcutTriggered);
}

void KeyboardShortcutManager::setStatus(Status status)
{
    const bool changed = m_status != status;
    m_status = status;
    if (changed)
        emit statusChanged(status);
}

} // namespace quillane
