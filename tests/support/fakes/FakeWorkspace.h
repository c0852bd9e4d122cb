#pragma once

#include "platform/desktop/Workspace.h"

#include <QList>
#include <QUrl>

#include <functional>

namespace quillane {

// Records what would have been opened or shown in the file manager; opening always succeeds.
class FakeWorkspace final : public Workspace
{
public:
    enum class Call { open, reveal };

    bool open(const QUrl &file) override
    {
        opened.append(file);
        if (observe)
            observe(Call::open, file);
        return true;
    }
    void reveal(const QUrl &file) override
    {
        revealed.append(file);
        if (observe)
            observe(Call::reveal, file);
    }

    QList<QUrl> opened;
    QList<QUrl> revealed;
    // For tests that need the calls in order with other events.
    std::function<void(Call, const QUrl &)> observe;
};

} // namespace quillane
