#pragma once

#include "platform/desktop/WorkspacePresence.h"

#include <QList>

namespace quillane {

// Records the windows asked onto every workspace, in order.
class FakeWorkspacePresence final : public WorkspacePresence
{
public:
    void joinAllWorkspaces(WId window) override { joined.append(window); }

    QList<WId> joined;
};

} // namespace quillane
