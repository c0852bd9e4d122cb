#include "platform/desktop/WorkspacePresence.h"

#include "tests/support/fakes/FakeWorkspacePresence.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// The window manager forgets the request when a window is hidden, so it is made on every show,
// and only for the window that asked.
TEST(WorkspacePresenceTest, AsksAgainOnEveryShowOfTheKeptWindowOnly)
{
    FakeWorkspacePresence presence;
    QWidget kept;
    QWidget other;
    WorkspacePresence::keepOnAllWorkspaces(&kept, presence);
    kept.show();
    kept.hide();
    kept.show();
    other.show();
    EXPECT_EQ(presence.joined, (QList<WId>{kept.winId(), kept.winId()}));
}

} // namespace
