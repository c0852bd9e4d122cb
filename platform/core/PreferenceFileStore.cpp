#include "platform/core/PreferenceFileStore.h"

#include <QDir>

namespace quillane {

PreferenceFileStore::PreferenceFileStore(const QString &directory, const QString &domain)
    : m_directory(directory)
    , m_path(QDir(directory).filePath(domain + QStringLiteral(".json")))
{
    // A damaged file loads as far as it can be read, and stays as it is until a setting changes.
    PreferenceFile::Contents contents = PreferenceFile::decode(PreferenceFile::readAll(m_path));
    m_values = std::move(contents.values);
    m_unreadable = std::move(contents.unreadable);
    m_damaged = contents.damaged;
}

bool PreferenceFileStore::isDamaged() const
{
    QMutexLocker lock(&m_mutex);
    return m_damaged;
}

std::unique_ptr<PreferenceFileStore> PreferenceFileStore::openApplicationDomain()
{
    QString dir = PreferenceFile::configDirectory();
    if (dir.isEmpty()) {
        // Settings then live for this run only: every write fails and is logged.
        qCWarning(lcQuillanePreferences) << "No settings folder; settings will not be kept";
    }
    return std::make_unique<PreferenceFileStore>(dir, QStringLiteral("com.quillane.Quillane"));
}

PreferenceMap PreferenceFileStore::load() const
{
    QMutexLocker lock(&m_mutex);
    return m_values;
}

bool PreferenceFileStore::transact(const std::function<void(PreferenceMap &)> &change)
{
    QMutexLocker lock(&m_mutex);
    PreferenceMap next = m_values;
    change(next);
    if (next == m_values)
        return true;
    // The value in memory changes even when the disk refuses it, so the running program keeps
    // working with what the user chose.
    m_values = std::move(next);
    if (m_directory.isEmpty())
        return false;
    if (!PreferenceFile::writeAtomically(m_path, PreferenceFile::encode(m_values, m_unreadable)))
        return false;
    m_damaged = false;
    return true;
}

} // namespace quillane
