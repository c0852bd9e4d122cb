/*
 * Checks which Qt platform is chosen for a session, and whether an X server is reachable. The
 * choice is tested as a pure function: the environment and the server's answer are passed in as
 * callables, so the table needs no real session. The reachability test uses the process's real
 * DISPLAY variable instead and puts it back afterwards.
 */
#include "platform/desktop/X11SessionPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

using namespace quillane;

namespace {

using Choice = X11SessionPlatform::Choice;

TEST(X11SessionPlatformTest, AWaylandSessionRunsOnAnXServerThatAnswersUnlessTheUserChose)
{
    struct Case
    {
        // A name missing from the map reads as unset (nullptr), while an empty value reads as an
        // empty string; the last two cases show that both count the same.
        std::map<std::string, std::string> environment;
        bool xAnswers;
        Choice choice;
    };
    const Case cases[] = {
        // Debian's GNOME on Wayland, with XWayland.
        {{{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, true, Choice::xcb},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, true, Choice::xcb},
        {{{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, true, Choice::xcb},
        // The user's own choice stands.
        {{{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}},
         true,
         Choice::asGiven},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen"}},
         true,
         Choice::asGiven},
        // No X server: Qt's own choice, without what needs X11.
        {{{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true, Choice::withoutX11},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, false, Choice::withoutX11},
        // An X11 session, or a set but empty variable.
        {{{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, true, Choice::asGiven},
        {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, true, Choice::asGiven},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", ""}}, true, Choice::xcb},
    };
    for (const Case &c : cases) {
        // The returned pointer refers into the case's own map, which outlives the call to choose.
        const auto variable = [&](const char *name) -> const char * {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        std::string described;
        for (const auto &[name, value] : c.environment)
            described += name + "=" + value + " ";
        EXPECT_EQ(X11SessionPlatform::choose(variable, [&] { return c.xAnswers; }), c.choice) << described;
    }
}

// Under the tests' Xvfb the display answers; a display nobody serves does not.
TEST(X11SessionPlatformTest, AnXServerAnswersOnlyWhereOneRuns)
{
    // Copied into a string, because setenv below may invalidate the pointer getenv returned.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ASSERT_FALSE(display.empty());
    EXPECT_TRUE(X11SessionPlatform::xServerAnswers());
    ::setenv("DISPLAY", ":9999", 1);
    // EXPECT, not ASSERT: a failure must still reach the line that restores DISPLAY.
    EXPECT_FALSE(X11SessionPlatform::xServerAnswers());
    ::setenv("DISPLAY", display.c_str(), 1);
}

} // namespace
