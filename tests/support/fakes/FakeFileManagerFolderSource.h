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

private:
    mutable QMutex m_mutex;
    std::optional<WindowLocations> m_locations;
    mutable int m_queries = 0;
};

} // namespace quillane
