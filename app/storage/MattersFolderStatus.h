#pragma once

#include <QString>

namespace quillane {

class FileSystem;

// Whether the configured matters folder can be used, for the Filing settings pane. Usable like
// an enum (switch, ==) through its Value.
class MattersFolderStatus
{
public:
    enum Value { notSet, available, missing, readOnly };

    constexpr MattersFolderStatus(Value v = notSet) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // Blocking file-system work: call it off the main thread. `fileSystem` defaults to the real
    // one (FileSystem::real()).
    static MattersFolderStatus check(const QString &folderPath, FileSystem *fileSystem = nullptr);

private:
    Value m_value;
};

} // namespace quillane
