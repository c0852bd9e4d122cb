/*
 * Answers folder queries with locations set beforehand, and counts the queries.
 */
#include "tests/support/fakes/FakeFileManagerFolderSource.h"

namespace quillane {

std::optional<FileManagerFolderSource::WindowLocations> FakeFileManagerFolderSource::openWindowLocations() const
{
    // Taken before m_mutex: while m_gate is held elsewhere, a query waits here uncounted, and
    // setLocations() and queryCount() still get through.
    QMutexLocker gate(&m_gate);
    QMutexLocker lock(&m_mutex);
    ++m_queries;
    return m_locations;
}

void FakeFileManagerFolderSource::setLocations(std::optional<WindowLocations> locations)
{
    QMutexLocker lock(&m_mutex);
    m_locations = std::move(locations);
}

int FakeFileManagerFolderSource::queryCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_queries;
}

} // namespace quillane
