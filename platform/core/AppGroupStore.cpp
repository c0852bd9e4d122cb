/*
 * Keeps a preference group in one JSON file that other processes may change too: a read decodes
 * the file afresh, a write reads, changes and replaces it under the lock.
 */
#include "platform/core/AppGroupStore.h"

#include "platform/core/FileLock.h"
#include "platform/core/PreferenceFile.h"

#include <QDir>

namespace quillane {

AppGroupStore::AppGroupStore(const QString &directory, const QString &group)
    : m_directory(directory)
    , m_path(QDir(directory).filePath(group + QStringLiteral(".json")))
    , m_lockPath(QDir(directory).filePath(group + QStringLiteral(".lock")))
{
}

std::unique_ptr<AppGroupStore> AppGroupStore::openShared()
{
    const QString dir = PreferenceFile::configDirectory();
    if (dir.isEmpty())
        return nullptr;
    return std::make_unique<AppGroupStore>(dir);
}

PreferenceMap AppGroupStore::load() const
{
    // Writers replace the file by renaming a finished one over it, so a read never sees half a
    // file and needs no lock.
    return PreferenceFile::decode(PreferenceFile::readAll(m_path)).values;
}

bool AppGroupStore::transact(const std::function<void(PreferenceMap &)> &change)
{
    // Comes before the lock, whose file lies in this folder and can't be created without it.
    if (!PreferenceFile::ensurePrivateDirectory(m_directory))
        return false;
    // Held until return, past the final write. Reading before locking could put stale values back
    // over a change another program had just made.
    FileLock lock(m_lockPath);
    if (!lock.locked())
        return false;
    PreferenceFile::Contents contents = PreferenceFile::decode(PreferenceFile::readAll(m_path));
    PreferenceMap next = contents.values;
    change(next);
    // Nothing changed counts as success and leaves the file untouched.
    if (next == contents.values)
        return true;
    return PreferenceFile::writeAtomically(m_path, PreferenceFile::encode(next, contents.unreadable));
}

} // namespace quillane
