#pragma once

#include "platform/desktop/HotKeyFacility.h"

#include <xcb/xcb.h>

#include <optional>

namespace quillane {

class X11Connection;

// System-wide keys grabbed on the X11 root window. A combination is grabbed four times, with and
// without NumLock and CapsLock, because X matches the lock modifiers exactly; the grab fails when
// another client holds any of the four, which is how a clash with the desktop's own shortcuts shows.
// Key presses arrive through the application's native event filter.
class X11HotKeyFacility final : public HotKeyFacility
{
public:
    // Uses the application's X11 connection; without one every registration is refused.
    X11HotKeyFacility();
    ~X11HotKeyFacility() override;

    bool testRegistration(const HotKeyCombination &combination) override;
    std::unique_ptr<HotKeyRegistration> registerHotKey(const HotKeyCombination &combination,
                                                       std::function<void()> onKeyDown) override;

    // The X modifier bits of the combination's modifiers, as this server maps Alt and Super.
    quint16 modifierMask(HotKeyModifiers modifiers) const;

private:
    class Registration;
    struct Grab
    {
        xcb_keycode_t keycode = 0;
        quint16 modifiers = 0;
    };
    std::optional<Grab> grabFor(const HotKeyCombination &combination) const;
    bool grab(const Grab &grab);
    void ungrab(const Grab &grab);
    void readModifierMapping();

    X11Connection *m_x11 = nullptr;
    quint16 m_altMask = XCB_MOD_MASK_1;
    quint16 m_superMask = XCB_MOD_MASK_4;
    quint16 m_numLockMask = XCB_MOD_MASK_2;
};

} // namespace quillane
