#include "app/requests/LaunchRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillane;

namespace {

using Strings = std::vector<std::string>;

std::string joined(const Strings &args)
{
    std::string line;
    for (const std::string &arg : args)
        line += arg + ' ';
    return line;
}

TEST(LaunchRequestTest, ArgumentsBecomeALinkItemsOrNothing)
{
    struct Case
    {
        Strings args;
        LaunchRequest::Kind kind;
        std::string url;
        Strings items;
    };
    const Case cases[] = {
        {{"quillane"}, LaunchRequest::Kind::none, {}, {}},
        {{"quillane", "quillane://new-note?path=/m"}, LaunchRequest::Kind::url, "quillane://new-note?path=/m", {}},
        {{"quillane", "/m/a", "QUILLANE://new"}, LaunchRequest::Kind::url, "QUILLANE://new", {}},
        {{"quillane", "sub/../folder", "/abs/x/"}, LaunchRequest::Kind::items, {}, {"/work/folder", "/abs/x"}},
        {{"quillane", "file:///m/a%20b"}, LaunchRequest::Kind::items, {}, {"/m/a b"}},
        {{"quillane", "smb://server/share", ""}, LaunchRequest::Kind::none, {}, {}},
        // A share on another computer is no local folder, whatever its path says.
        {{"quillane", "file://server/m/a", "file://server"}, LaunchRequest::Kind::none, {}, {}},
        {{"quillane", "file://localhost/m/a", "file://LOCALHOST/m/b"},
         LaunchRequest::Kind::items,
         {},
         {"/m/a", "/m/b"}},
        // A leading ":" is part of the name, not a built-in resource.
        {{"quillane", ":notes", "./:x/../:y", "sub/:z"},
         LaunchRequest::Kind::items,
         {},
         {"/work/:notes", "/work/:y", "/work/sub/:z"}},
        // The first link is the one served; "--" is no item.
        {{"quillane", "--", "quillane://a", "quillane:b"}, LaunchRequest::Kind::url, "quillane://a", {}},
        // A first item that can't be handed on as it is refuses the launch rather than name another
        // folder: a name that isn't UTF-8, or one cut at a NUL on the way. Later ones are left out.
        {{"quillane", "/m/013456 - SMITH \xE9"}, LaunchRequest::Kind::refused, {}, {}},
        {{"quillane", "file:///m/013456%00-x", "/m/a"}, LaunchRequest::Kind::refused, {}, {}},
        {{"quillane", "/m/a\tb"}, LaunchRequest::Kind::refused, {}, {}},
        {{"quillane", "/m/a\xC2\x85"
                      "b"},
         LaunchRequest::Kind::refused,
         {},
         {}},
        {{"quillane", "/m/a\xC2\xA0"
                      "b"},
         LaunchRequest::Kind::items,
         {},
         {"/m/a\xC2\xA0"
          "b"}},
        {{"quillane", "/m/a", "file:///m/%FF", "/m/b"}, LaunchRequest::Kind::items, {}, {"/m/a", "/m/b"}},
        {{"quillane", "/m/\xFF", "quillane://new"}, LaunchRequest::Kind::url, "quillane://new", {}},
        // "-" is a name like any other: it is looked for in the working folder.
        {{"quillane", "-", "--", "/m/a"}, LaunchRequest::Kind::items, {}, {"/work/-", "/m/a"}},
    };
    for (const Case &c : cases) {
        const auto request = LaunchRequest::fromArguments(c.args, "/work");
        EXPECT_EQ(request.kind, c.kind) << joined(c.args);
        EXPECT_EQ(request.url, c.url);
        EXPECT_EQ(request.items, c.items) << joined(c.args);
    }
}

// A refused launch says why: a name that isn't UTF-8 names no folder Quillane can find; a line
// break or another control character, the instance's own or Unicode's (NEL, U+0085, among them), is
// refused for what it is.
TEST(LaunchRequestTest, ARefusedLaunchSaysWhy)
{
    const std::string notFound = LaunchRequest::kRefusedItemMessage;
    const std::string controlCharacter = LaunchRequest::kControlCharacterMessage;
    const struct
    {
        std::string item;
        std::string message;
    } cases[] = {
        {"/m/013456 - SMITH \xE9", notFound},
        {"file:///m/%FF", notFound},
        {"/m/Smith\nJones", controlCharacter},
        {"/m/Smith\tJones", controlCharacter},
        {"/m/Smith\rJones", controlCharacter},
        {"/m/Smith\x7FJones", controlCharacter},
        {"/m/Smith\xC2\x85Jones", controlCharacter},
        {"/m/Smith\xC2\x9FJones", controlCharacter},
        {"file:///m/013456%00-x", controlCharacter},
        {"file:///m/Smith%0AJones", controlCharacter},
        {"file:///m/Smith%C2%85Jones", controlCharacter},
        {"/m/Smith\xC2\x85\xFF", controlCharacter},
    };
    for (const auto &c : cases) {
        const auto request = LaunchRequest::fromArguments({"quillane", c.item, "/m/a"}, "/work");
        EXPECT_EQ(request.kind, LaunchRequest::Kind::refused) << c.item;
        EXPECT_EQ(request.refusalMessage(), c.message) << c.item;
    }
}

// A file URI is read strictly, as the desktop writes one: anything malformed names no item.
TEST(LaunchRequestTest, AFileURIIsReadStrictlyAndDecoded)
{
    struct Case
    {
        std::string argument;
        std::string path; // empty: no item
    };
    const Case cases[] = {
        {"FILE:///m/%C3%A9t%C3%A9", "/m/été"},
        {"file:///m/a%2Fb", "/m/a/b"},
        {"file:///m/a?x=1#top", "/m/a"},
        {"file:////m//a/./b/../c/", "/m/a/c"},
        {"file://user@localhost:8080/m", "/m"},
        // Above the root a ".." stays, so that the path names no folder rather than the root.
        {"file:///../m", "/../m"},
        {"/a/../../m", "/../m"},
        // A path that can't be carried as text names no item: made valid it would name another one.
        {"file:///m/%FFx", ""},
        {"file:///m/013456%00-x", ""},
        {"file:///m/a%0Ab", ""},
        {"file:///m/a%C2%85b", ""},
        {"file:///m/a%C2%A0b", "/m/a\xC2\xA0"
                               "b"},
        {"/m/a\xFF", ""},
        {"file:///m/a b", ""},
        {"file:///m/a%2", ""},
        {"file:///m/a%zz", ""},
        {"file:///m/{a}", ""},
        {"file:///m/a?x=1 2", ""},
        {"file://local%68ost/m", ""},
        {"file://localhost:http/m", ""},
        {"file://localhost:65536/m", ""},
        {"file://localhost./m", ""},
        {"fi le:///m", ""},
        {"a/b://m", ""},
        {"file:m://x", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LaunchRequest::localPath(c.argument, "/work"), c.path) << c.argument;
}

TEST(LaunchRequestTest, ARelativeNameNeedsAnAbsoluteWorkingDirectory)
{
    for (const std::string dir : {"", "work", ":/work"})
        EXPECT_EQ(LaunchRequest::localPath("x", dir), std::string()) << dir;
    EXPECT_EQ(LaunchRequest::localPath("/m/x", ""), "/m/x");
}

} // namespace
