#pragma once

#include "platform/desktop/HotKeyFacility.h"

#include <QList>

#include <functional>
#include <memory>

namespace quillane {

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
