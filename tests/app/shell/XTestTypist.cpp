// quillane_xtest_typist: types into whatever window the window manager makes active, the moment it
// does, as a user typing ahead of the screen would. Keys go in through the XTEST extension from this
// process: starting a program per key would leave a gap after the window became active in which a
// lost key is never seen.
//
//   quillane_xtest_typist STEP...
//
//   press:KEYS        presses and releases a combination, e.g. press:ctrl+alt+super+n, press:Return,
//                     press:shift+Tab, press:space, press:ctrl+,
//   type:TEXT         types printable ASCII text, one key every 10 ms
//   wait-active:TITLE waits (15 s at most) until the active window's title starts with TITLE
//   filemanager:CLASS maps a window of that class, as a file manager's window would be
//   click:X,Y         moves the pointer to X,Y on the screen and clicks its first button there
//   sleep:MS          waits
//
// Exits 0 when every step ran, 1 (saying which step failed) otherwise.

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int keyDelayMs = 10;
constexpr int activeTimeoutMs = 15000;

// The xcb reply functions return malloc'ed memory that the caller owns, hence std::free. The
// deleter is a function pointer, so it has to be passed each time a Reply is made.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

class Display
{
public:
    // xcb_connect never returns null: a failed connection is an object in an error state, which
    // still has to be disconnected. The early return leaves the other members at their defaults,
    // and ok() then reports the failure.
    Display() : m_c(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_c);
        m_activeAtom = atom("_NET_ACTIVE_WINDOW");
        m_nameAtom = atom("_NET_WM_NAME");
        m_utf8Atom = atom("UTF8_STRING");
        // Watched from the start, so that no change of the active window between steps is missed.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        // Waits until the server has taken in the event mask; a change of the active window after
        // the constructor returns is then reported.
        sync();
    }
    ~Display()
    {
        if (m_symbols)
            xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_c);
    }

    // The order matters: the XTEST query is a round trip, made only once the connection and the
    // key table are known to be there.
    bool ok() { return !xcb_connection_has_error(m_c) && m_symbols && hasXTest(); }

    // Looks up every name before sending anything, so an unknown one fails the step with no key
    // left held down. Only the key is taken from the lookup: Shift is pressed only where the
    // combination names it.
    bool press(const std::string &combination)
    {
        std::vector<xcb_keycode_t> codes;
        size_t start = 0;
        // With <= the empty name after a trailing plus is looked up too: "ctrl+" reaches start 5,
        // equal to its size, and fails instead of pressing Ctrl alone.
        while (start <= combination.size()) {
            // The search starts one past the name's first character, so a plus can itself be a
            // key: "ctrl++" gives "ctrl", then "+" from index 5.
            const size_t plus = combination.find('+', start + 1);
            const std::string name = combination.substr(start,
                                                        plus == std::string::npos ? std::string::npos : plus - start);
            const std::optional<xcb_keysym_t> keysym = keysymNamed(name);
            if (!keysym)
                return false;
            const xcb_keycode_t code = keycode(*keysym).first;
            if (!code)
                return false;
            codes.push_back(code);
            if (plus == std::string::npos)
                break;
            start = plus + 1;
        }
        for (xcb_keycode_t code : codes)
            fake(XCB_KEY_PRESS, code);
        // Released in reverse, so that the modifiers stay down until the last key named is up
        // again.
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            fake(XCB_KEY_RELEASE, *it);
        sync();
        return true;
    }

    // A character that no key gives ends the step with false, but those before it have already
    // been typed. Each character presses and releases its own Shift, so none stays held between
    // characters.
    bool type(const std::string &text)
    {
        const xcb_keycode_t shift = keycode(0xffe1).first; // Shift_L
        for (const char c : text) {
            // Printable ASCII keysyms are the characters themselves.
            const auto [code, shifted] = keycode(xcb_keysym_t(static_cast<unsigned char>(c)));
            if (!code)
                return false;
            if (shifted)
                fake(XCB_KEY_PRESS, shift);
            fake(XCB_KEY_PRESS, code);
            fake(XCB_KEY_RELEASE, code);
            if (shifted)
                fake(XCB_KEY_RELEASE, shift);
            // Sent key by key: left in xcb's output buffer, the keys would go out in a burst and
            // the delay would not space them.
            sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(keyDelayMs));
        }
        return true;
    }

    // Looks at the title before it waits, so a window that is already active is accepted at once.
    // An empty title matches whatever is active, even nothing.
    bool waitActive(const std::string &title)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(activeTimeoutMs);
        while (true) {
            if (activeTitle().rfind(title, 0) == 0)
                return true;
            // Sleeps until the root's next property change rather than polling.
            while (true) {
                // Worked out anew on each pass, so unrelated events cannot stretch the wait beyond
                // the deadline.
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0)
                    return false;
                xcb_generic_event_t *event = xcb_poll_for_event(m_c);
                // Sleeping is right only when xcb has no event to give: one that was read in along
                // with an earlier reply sits in xcb's own queue, where poll() on the socket would
                // not see it.
                if (!event) {
                    pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
                    ::poll(&fd, 1, int(left.count()));
                    continue;
                }
                // The top bit marks events sent by another client, so it is masked off before the
                // type is compared. The type is checked first because only a property event has
                // the atom field.
                const bool activeChanged = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                                           && reinterpret_cast<xcb_property_notify_event_t *>(event)->atom
                                                  == m_activeAtom;
                std::free(event);
                if (activeChanged)
                    break;
            }
        }
    }

    // Both numbers are required: "120,40" is taken, while "120" reads one and fails the step
    // before anything is sent.
    bool click(const std::string &where)
    {
        int x = 0;
        int y = 0;
        if (std::sscanf(where.c_str(), "%d,%d", &x, &y) != 2)
            return false;
        // The motion goes first because a button event lands wherever the pointer is. Detail 0
        // makes the coordinates absolute, counted from the root's corner.
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
        sync();
        return true;
    }

    // Nothing destroys the window here: it lasts as long as the connection, so steps that need it
    // must belong to the same run.
    bool fileManagerWindow(const std::string &wmClass)
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, 40, 40, 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        // WM_CLASS holds two strings, instance and class, each ended by a zero byte: "abc" becomes
        // the 8 bytes "abc\0abc\0". The length is passed explicitly because of the zeros inside.
        const std::string classValue = wmClass + '\0' + wmClass + '\0';
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(classValue.size()), classValue.data());
        const std::string title = "Files";
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, m_nameAtom, m_utf8Atom, 8, uint32_t(title.size()),
                            title.data());
        // Mapped only after its class and title are set, so the window manager finds both when the
        // window first appears.
        xcb_map_window(m_c, w);
        sync();
        return true;
    }

private:
    // The 0 asks the server to create the atom if no client has used the name yet. A failed
    // request gives XCB_ATOM_NONE.
    xcb_atom_t atom(const char *name)
    {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : XCB_ATOM_NONE;
    }

    // The server handles a connection's requests in order, so the reply to this cheap one shows
    // that all those before it were processed. It says nothing of whether another client has
    // handled the resulting events.
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    bool hasXTest()
    {
        Reply<xcb_test_get_version_reply_t> reply(
            xcb_test_get_version_reply(m_c, xcb_test_get_version(m_c, 2, 2), nullptr), &std::free);
        return bool(reply);
    }

    void fake(uint8_t type, xcb_keycode_t code)
    {
        xcb_test_fake_input(m_c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    // The key that gives the keysym, and whether it takes Shift to.
    std::pair<xcb_keycode_t, bool> keycode(xcb_keysym_t keysym)
    {
        // The list ends with a zero keycode, so a zero in first place means that no key gives this
        // keysym. Otherwise the first key is used.
        Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(m_symbols, keysym), &std::free);
        if (!codes || !codes.get()[0])
            return {0, false};
        const xcb_keycode_t code = codes.get()[0];
        // Column 0 is what the key gives without modifiers. For 'n' (0x6e) it matches, so no
        // Shift; 'N' (0x4e) is found on the same key, differs from column 0 and takes Shift.
        return {code, xcb_key_symbols_get_keysym(m_symbols, code, 0) != keysym};
    }

    static std::optional<xcb_keysym_t> keysymNamed(const std::string &name)
    {
        static const std::map<std::string, xcb_keysym_t> named{
            {"ctrl", 0xffe3},   {"shift", 0xffe1}, {"alt", 0xffe9},   {"super", 0xffeb}, {"Return", 0xff0d},
            {"Escape", 0xff1b}, {"Down", 0xff54},  {"Right", 0xff53}, {"Tab", 0xff09},   {"space", 0x20},
        };
        if (const auto it = named.find(name); it != named.end())
            return it->second;
        // Space (0x20) is outside the range and has to be written by name. Names are
        // case-sensitive: "Return" is found, "return" is not.
        if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7f)
            return xcb_keysym_t(static_cast<unsigned char>(name[0]));
        return std::nullopt;
    }

    // Takes two round trips, first the window and then its name. A missing property or a window
    // that has gone in between gives an empty title rather than an error.
    std::string activeTitle()
    {
        // Property lengths are asked for in 4-byte units: 1 is a single window ID, and the 1024
        // below caps the title at 4096 bytes.
        Reply<xcb_get_property_reply_t> active(
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, m_root, m_activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr),
            &std::free);
        if (!active || xcb_get_property_value_length(active.get()) < int(sizeof(xcb_window_t)))
            return {};
        const xcb_window_t window = *static_cast<xcb_window_t *>(xcb_get_property_value(active.get()));
        Reply<xcb_get_property_reply_t> name(
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, window, m_nameAtom, m_utf8Atom, 0, 1024), nullptr),
            &std::free);
        if (!name)
            return {};
        return std::string(static_cast<const char *>(xcb_get_property_value(name.get())),
                           size_t(xcb_get_property_value_length(name.get())));
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root = XCB_NONE;
    xcb_key_symbols_t *m_symbols = nullptr;
    xcb_atom_t m_activeAtom = XCB_ATOM_NONE;
    xcb_atom_t m_nameAtom = XCB_ATOM_NONE;
    xcb_atom_t m_utf8Atom = XCB_ATOM_NONE;
};

} // namespace

int main(int argc, char **argv)
{
    Display display;
    if (!display.ok()) {
        std::fprintf(stderr, "quillane_xtest_typist: no X display with the XTEST extension\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        // Only the first colon splits, so "type:a:b" types "a:b". A step without a colon is all
        // kind, with an empty value.
        const size_t colon = step.find(':');
        const std::string kind = step.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : step.substr(colon + 1);
        // Stays false for an unknown kind, which is then reported like a step that failed; the
        // steps after it are not run.
        bool done = false;
        if (kind == "press")
            done = display.press(value);
        else if (kind == "type")
            done = display.type(value);
        else if (kind == "wait-active")
            done = display.waitActive(value);
        else if (kind == "click")
            done = display.click(value);
        else if (kind == "filemanager")
            done = display.fileManagerWindow(value);
        else if (kind == "sleep")
            done = (std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str()))), true);
        if (!done) {
            std::fprintf(stderr, "quillane_xtest_typist: step failed: %s\n", step.c_str());
            return 1;
        }
    }
    return 0;
}
