#pragma once

#include "platform/desktop/X11Connection.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

// What the tests on a real X display share: xdotool, a second X client and a fixture that waits
// for the window manager.
namespace x11test {

using namespace quillane;

// Runs xdotool on the test's display; true when it succeeded.
inline bool xdotool(const QStringList &args)
{
    QProcess process;
    process.start("xdotool", args);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Another X client of the same display, as another program would be.
class OtherClient
{
public:
    OtherClient() : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    // Lets go of every grab and waits for the server to have done so: a disconnect alone is
    // processed whenever the server gets to it, so the next grab of the same keys could still fail.
    ~OtherClient()
    {
        xcb_ungrab_key(m_c, XCB_GRAB_ANY, m_root, XCB_MOD_MASK_ANY);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        xcb_disconnect(m_c);
    }

    xcb_keycode_t keycode(xcb_keysym_t keysym)
    {
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_c);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        return code;
    }
    bool grab(xcb_keysym_t keysym, quint16 modifiers)
    {
        const auto cookie = xcb_grab_key_checked(m_c, 0, m_root, modifiers, keycode(keysym), XCB_GRAB_MODE_ASYNC,
                                                 XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_c, cookie);
        std::free(error);
        return !error;
    }
    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }
    // A mapped top-level window with the given class, title and GTK object path.
    xcb_window_t window(const QByteArray &wmClass, const QByteArray &title, const QByteArray &objectPath = {})
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, 10, 10, 200, 150, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        const QByteArray classValue = wmClass + '\0' + wmClass + '\0';
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            quint32(classValue.size()), classValue.constData());
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            quint32(title.size()), title.constData());
        if (!objectPath.isEmpty())
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_GTK_WINDOW_OBJECT_PATH"), atom("UTF8_STRING"), 8,
                                quint32(objectPath.size()), objectPath.constData());
        xcb_map_window(m_c, w);
        xcb_aux_sync();
        return w;
    }

private:
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t *m_c;
    xcb_window_t m_root;
};

// Waits until openbox manages the display: it names itself on the root window before it manages
// windows, and a window mapped in between is never shown, so probe windows are mapped until one is.
inline bool waitForWindowManager()
{
    X11Connection *x11 = X11Connection::instance();
    if (!x11)
        return false;
    const bool named = testsupport::waitUntil(
        [&] { return x11->property(x11->root(), x11->atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).has_value(); },
        10000);
    if (!named)
        return false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        QWidget probe;
        probe.resize(50, 50);
        probe.show();
        if (QTest::qWaitForWindowExposed(&probe, 1000))
            return true;
    }
    return false;
}

// Whether the window manager stacks `upper` above `lower` (both shown top-level widgets), as its
// stacking list on the root window says.
inline bool isStackedAbove(QWidget *upper, QWidget *lower)
{
    X11Connection *x11 = X11Connection::instance();
    const auto stacking = x11->property(x11->root(), x11->atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (!stacking)
        return false;
    const auto *ids = reinterpret_cast<const xcb_window_t *>(stacking->constData());
    const int count = int(stacking->size() / sizeof(xcb_window_t));
    int upperAt = -1, lowerAt = -1;
    for (int i = 0; i < count; ++i) {
        if (ids[i] == xcb_window_t(upper->winId()))
            upperAt = i;
        if (ids[i] == xcb_window_t(lower->winId()))
            lowerAt = i;
    }
    return lowerAt >= 0 && upperAt > lowerAt;
}

class X11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        x11 = X11Connection::instance();
        ASSERT_TRUE(x11) << "the test needs an X display";
        // openbox starts next to the test; everything here needs it managing windows.
        ASSERT_TRUE(waitForWindowManager());
    }

    X11Connection *x11 = nullptr;
};

} // namespace x11test
