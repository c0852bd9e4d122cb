/*
 * Turns a key combination into a keycode and modifier bits, grabs it on the root window and runs
 * an action when its press arrives. The constructor reads once which modifier bits the server uses
 * for Alt, Super and NumLock, and every later grab builds on them. registerHotKey goes through
 * grabFor and grab to a Registration, which listens on the shared connection and releases the grab
 * when destroyed. testRegistration takes the same grab and gives it back at once.
 */
#include "platform/desktop/X11HotKeyFacility.h"

#include "platform/desktop/X11Connection.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>

#include <array>
#include <cstdlib>
#include <memory>

#include <xcb/xcb_keysyms.h>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcHotKey, "com.quillane.HotKey", QtInfoMsg)

constexpr xcb_keysym_t kNumLock = 0xff7f;
constexpr xcb_keysym_t kAltL = 0xffe9;
constexpr xcb_keysym_t kAltR = 0xffea;
constexpr xcb_keysym_t kSuperL = 0xffeb;
constexpr xcb_keysym_t kSuperR = 0xffec;

// xcb allocates replies with malloc and leaves them to the caller, hence free as the deleter.
template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;
} // namespace

// Ties a listener and an already acquired grab to one lifetime. It keeps a bare pointer to the
// facility and uses it in the destructor, so it must be destroyed before the facility.
class X11HotKeyFacility::Registration final : public HotKeyRegistration
{
public:
    Registration(X11HotKeyFacility *facility, Grab grab, quint16 relevantMask, std::function<void()> action)
        : m_facility(facility), m_grab(grab)
    {
        // The lambda copies what it needs and does not capture this: the connection may still call
        // its copy for the current event after the Registration is gone.
        m_listener = facility->m_x11->addListener([grab, relevantMask, action](const xcb_generic_event_t *event) {
            // The top bit marks an event sent by another client's SendEvent; without it 0x82 reads
            // as 2, a key press.
            const quint8 type = event->response_type & ~0x80;
            if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
                return false;
            const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
            // NumLock, CapsLock and mouse buttons held at the time don't change the combination.
            if (key->detail != grab.keycode || (key->state & relevantMask) != grab.modifiers)
                return false;
            // Leave the event filter before the action opens windows.
            if (type == XCB_KEY_PRESS && action)
                QMetaObject::invokeMethod(QCoreApplication::instance(), action, Qt::QueuedConnection);
            // The release is consumed as well, though only the press queues the action.
            return true;
        });
    }
    ~Registration() override
    {
        m_facility->m_x11->removeListener(m_listener);
        m_facility->ungrab(m_grab);
    }

private:
    X11HotKeyFacility *m_facility;
    Grab m_grab;
    int m_listener = 0;
};

X11HotKeyFacility::X11HotKeyFacility() : m_x11(X11Connection::instance())
{
    // Without a connection, or when the mapping can't be read, the masks keep their defaults from
    // the header.
    if (m_x11)
        readModifierMapping();
}

X11HotKeyFacility::~X11HotKeyFacility() = default;

void X11HotKeyFacility::readModifierMapping()
{
    if (m_x11->isBroken())
        return;
    xcb_connection_t *c = m_x11->connection();
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(c),
                                                                                &xcb_key_symbols_free);
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (!symbols || !mapping)
        return;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;

    // The modifier bit (of the eight) whose keys include one that produces the keysym.
    auto maskOf = [&](xcb_keysym_t keysym) -> std::optional<quint16> {
        // The table has eight rows, one per modifier, of perModifier keycodes each, with 0 for an
        // unused slot. With four per row, row 3 slot 1 is codes[13], and a match there gives 1 <<
        // 3 = 8.
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = codes[modifier * perModifier + i];
                if (code == 0)
                    continue;
                // The keysym may sit in a shifted or second-group position of the key, so the
                // first four columns are tried.
                for (int column = 0; column < 4; ++column) {
                    if (xcb_key_symbols_get_keysym(symbols.get(), code, column) == keysym)
                        return quint16(1u << modifier);
                }
            }
        }
        return std::nullopt;
    };
    m_numLockMask = maskOf(kNumLock).value_or(XCB_MOD_MASK_2);
    // The left key decides; the right one counts only when no modifier holds the left, and the
    // usual bit when neither is found.
    m_altMask = maskOf(kAltL).value_or(maskOf(kAltR).value_or(XCB_MOD_MASK_1));
    m_superMask = maskOf(kSuperL).value_or(maskOf(kSuperR).value_or(XCB_MOD_MASK_4));
}

quint16 X11HotKeyFacility::modifierMask(HotKeyModifiers modifiers) const
{
    quint16 mask = 0;
    if (modifiers & HotKeyModifier::Control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & HotKeyModifier::Alt)
        mask |= m_altMask;
    if (modifiers & HotKeyModifier::Shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & HotKeyModifier::Super)
        mask |= m_superMask;
    return mask;
}

std::optional<X11HotKeyFacility::Grab> X11HotKeyFacility::grabFor(const HotKeyCombination &combination) const
{
    if (!m_x11 || m_x11->isBroken())
        return std::nullopt;
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(m_x11->connection()), &xcb_key_symbols_free);
    if (!symbols)
        return std::nullopt;
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
        xcb_key_symbols_get_keycode(symbols.get(), combination.keysym), &std::free);
    // The list of keycodes ends with XCB_NO_SYMBOL, so finding that in first place means an empty
    // list.
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL) {
        qCInfo(lcHotKey, "The keyboard has no key for keysym 0x%x", combination.keysym);
        return std::nullopt;
    }
    // Where several keys produce the keysym, only the first is grabbed.
    return Grab{codes.get()[0], modifierMask(combination.modifiers)};
}

bool X11HotKeyFacility::grab(const Grab &grab)
{
    xcb_connection_t *c = m_x11->connection();
    // With NumLock on 0x10 and CapsLock on 0x02, Control+Alt as 0x0C is grabbed as 0x0C, 0x1C,
    // 0x0E and 0x1E.
    const std::array<quint16, 4> locks{0, m_numLockMask, XCB_MOD_MASK_LOCK, quint16(m_numLockMask | XCB_MOD_MASK_LOCK)};
    std::array<xcb_void_cookie_t, 4> cookies{};
    for (size_t i = 0; i < locks.size(); ++i) {
        // The asynchronous modes keep keyboard and pointer events flowing while the grab is
        // active.
        cookies[i] = xcb_grab_key_checked(c, 0, m_x11->root(), grab.modifiers | locks[i], grab.keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool refused = false;
    // All four requests are sent before the first wait for an answer, and each cookie is checked
    // even after a refusal, so that no error is left unread.
    for (const auto &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        // Releasing our own part of it; a combination held by another client stays theirs.
        ungrab(grab);
        qCInfo(lcHotKey, "The key combination is held by another program");
    }
    // xcb_request_check also returns null on a failed connection, so the absence of errors alone
    // does not prove that the grab succeeded.
    return !refused && !m_x11->isBroken();
}

void X11HotKeyFacility::ungrab(const Grab &grab)
{
    if (!m_x11 || m_x11->isBroken())
        return;
    xcb_connection_t *c = m_x11->connection();
    for (quint16 lock :
         {quint16(0), m_numLockMask, quint16(XCB_MOD_MASK_LOCK), quint16(m_numLockMask | XCB_MOD_MASK_LOCK)})
        xcb_ungrab_key(c, grab.keycode, m_x11->root(), grab.modifiers | lock);
    // Nothing here waits for a reply, so without the flush the requests could linger in xcb's
    // buffer and the keys stay grabbed.
    xcb_flush(c);
}

bool X11HotKeyFacility::testRegistration(const HotKeyCombination &combination)
{
    const auto g = grabFor(combination);
    if (!g || !grab(*g))
        return false;
    ungrab(*g);
    return true;
}

std::unique_ptr<HotKeyRegistration> X11HotKeyFacility::registerHotKey(const HotKeyCombination &combination,
                                                                      std::function<void()> onKeyDown)
{
    const auto g = grabFor(combination);
    if (!g || !grab(*g))
        return nullptr;
    // The lock bits are left out of the comparison. With the default masks this is 0x4D, so
    // Control+Alt pressed with NumLock on, 0x1C, is reduced to 0x0C and matches.
    const quint16 relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | m_altMask | m_superMask;
    return std::make_unique<Registration>(this, *g, relevant, std::move(onKeyDown));
}

} // namespace quillane
