#pragma once

#include <QString>

namespace quillane {

class FileSystem;

// Whether the configured matters folder can be used, for the Filing settings pane. Usable like
// an enum (switch, ==) through its Value.
class MattersFolderStatus
{
public:
    // `unreachable`: the folder's mount doesn't answer (a network or FUSE mount whose server is
    // gone), which says nothing about whether the folder is still there.
    enum Value { notSet, available, missing, readOnly, unreachable };

    constexpr MattersFolderStatus(Value v = notSet) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // Blocking file-system work, for as long as the folder's mount takes to answer (on a hard
    // network mount, maybe never): call it off the main thread and don't wait for it. `fileSystem`
    // defaults to the real one (FileSystem::real()).
    static MattersFolderStatus check(const QString &folderPath, FileSystem *fileSystem = nullptr);

private:
    Value m_value;
};

} // namespace quillane
