#include "app/requests/LaunchRequest.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(LaunchRequestTest, ArgumentsBecomeALinkItemsOrNothing)
{
    struct Case
    {
        QStringList args;
        LaunchRequest::Kind kind;
        QString url;
        QStringList items;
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
    };
    for (const Case &c : cases) {
        const auto request = LaunchRequest::fromArguments(c.args, "/work");
        EXPECT_EQ(request.kind, c.kind) << c.args.join(' ').toStdString();
        EXPECT_EQ(request.url, c.url);
        EXPECT_EQ(request.items, c.items) << c.args.join(' ').toStdString();
    }
}

TEST(LaunchRequestTest, ARelativeNameNeedsAnAbsoluteWorkingDirectory)
{
    for (const QString &dir : {QString(), QStringLiteral("work"), QStringLiteral(":/work")})
        EXPECT_EQ(LaunchRequest::localPath(QStringLiteral("x"), dir), QString()) << dir.toStdString();
    EXPECT_EQ(LaunchRequest::localPath(QStringLiteral("/m/x"), QString()), QStringLiteral("/m/x"));
}

} // namespace
