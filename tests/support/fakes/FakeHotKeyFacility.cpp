/*
 * Keeps a list of live hot keys that a test can press. Registering adds an entry and hands the
 * caller an object whose destructor takes that entry out again; press() looks the combination up
 * and runs its action. A shared flag tells registrations whether the facility still exists.
 * Nothing here locks, so use it from one thread.
 */
#include "tests/support/fakes/FakeHotKeyFacility.h"

namespace quillane {

// Unregisters on destruction; the facility may already be gone in tests that tear down out of order.
class FakeHotKeyFacility::Registration final : public HotKeyRegistration
{
public:
    Registration(FakeHotKeyFacility *facility) : m_facility(facility), m_alive(facility->m_alive) {}
    ~Registration() override
    {
        // Matches by owner, not combination, since one combination can be registered twice and the
        // other entry must stay.
        if (*m_alive)
            m_facility->m_live.removeIf([this](const Live &l) { return l.owner == this; });
    }

private:
    FakeHotKeyFacility *m_facility;
    std::shared_ptr<bool> m_alive;
};

FakeHotKeyFacility::~FakeHotKeyFacility()
{
    *m_alive = false;
}

bool FakeHotKeyFacility::testRegistration(const HotKeyCombination &combination)
{
    ++m_tests;
    return !m_refused.contains(combination);
}

std::unique_ptr<HotKeyRegistration> FakeHotKeyFacility::registerHotKey(const HotKeyCombination &combination,
                                                                       std::function<void()> onKeyDown)
{
    if (m_refused.contains(combination))
        return nullptr;
    auto registration = std::make_unique<Registration>(this);
    // The list only borrows the pointer; the caller owns the registration.
    m_live.append({registration.get(), combination, std::move(onKeyDown)});
    return registration;
}

bool FakeHotKeyFacility::press(const HotKeyCombination &combination)
{
    for (const Live &live : std::as_const(m_live)) {
        if (live.combination == combination) {
            const auto action = live.action; // the action may release its own registration
            if (action)
                action();
            // Leaves at once because the action may have changed m_live under the loop. Of two
            // registrations for one combination, only the older runs.
            return true;
        }
    }
    return false;
}

QList<HotKeyCombination> FakeHotKeyFacility::liveRegistrations() const
{
    QList<HotKeyCombination> result;
    for (const Live &live : m_live)
        result.append(live.combination);
    return result;
}

} // namespace quillane
