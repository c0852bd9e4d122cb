#pragma once

#include <QFlags>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace quillane {

// The modifiers a system-wide key combination can carry; Super is the key that other systems call
// Command or the logo key.
enum class HotKeyModifier : quint8 { Control = 1, Alt = 2, Shift = 4, Super = 8 };
Q_DECLARE_FLAGS(HotKeyModifiers, HotKeyModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(HotKeyModifiers)

// A key by its X keysym (for letters and digits, the lower-case character's code) and modifiers.
struct HotKeyCombination
{
    quint32 keysym = 0;
    HotKeyModifiers modifiers;
    bool operator==(const HotKeyCombination &) const = default;
};

// Keeps one combination registered system-wide for as long as it lives.
class HotKeyRegistration
{
public:
    virtual ~HotKeyRegistration() = default;
};

// Registers system-wide key combinations.
class HotKeyFacility
{
public:
    virtual ~HotKeyFacility() = default;

    // Registers and at once releases the combination: whether the system would give it to us now.
    virtual bool testRegistration(const HotKeyCombination &combination) = 0;
    // Registers the combination and runs `onKeyDown` on the main thread each time it is pressed, for
    // as long as the registration lives; null when the system refuses it.
    virtual std::unique_ptr<HotKeyRegistration> registerHotKey(const HotKeyCombination &combination,
                                                               std::function<void()> onKeyDown) = 0;
};

} // namespace quillane
