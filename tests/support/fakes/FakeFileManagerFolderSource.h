#pragma once

#include "platform/desktop/FileManagerFolderSource.h"

#include <QMutex>

#include <optional>

namespace quillane {

// Answers whatever the test sets; safe from any thread.
class FakeFileManagerFolderSource final : public FileManagerFolderSource
{
public:
    std::optional<WindowLocations> openWindowLocations() const override;
    void setLocations(std::optional<WindowLocations> locations);
    int queryCount() const;
    // Queries wait from hold() until release() (both from one thread): a look-up caught mid-way.
    void hold() { m_gate.lock(); }
    void release() { m_gate.unlock(); }

private:
    mutable QMutex m_gate;
    mutable QMutex m_mutex;
    std::optional<WindowLocations> m_locations;
    mutable int m_queries = 0;
};

} // namespace quillane
