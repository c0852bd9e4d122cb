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

// Tests refuse combinations and press them by hand.
class FakeHotKeyFacility final : public HotKeyFacility
{
public:
    ~FakeHotKeyFacility() override;

    bool testRegistration(const HotKeyCombination &combination) override;
    std::unique_ptr<HotKeyRegistration> registerHotKey(const HotKeyCombination &combination,
                                                       std::function<void()> onKeyDown) override;

    // Combinations that some other program holds.
    void refuse(const HotKeyCombination &combination) { m_refused.append(combination); }
    void clearRefusals() { m_refused.clear(); }
    // Runs the action of a live registration of the combination; false when none is live.
    bool press(const HotKeyCombination &combination);

    QList<HotKeyCombination> liveRegistrations() const;
    int testRegistrationCount() const { return m_tests; }

private:
    class Registration;
    struct Live
    {
        Registration *owner;
        HotKeyCombination combination;
        std::function<void()> action;
    };
    QList<HotKeyCombination> m_refused;
    QList<Live> m_live;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_tests = 0;
    friend class Registration;
};

} // namespace quillane
