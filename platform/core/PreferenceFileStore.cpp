#include "platform/core/PreferenceFileStore.h"

#include "platform/core/FileLock.h"
#include "platform/core/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace quillane {

PreferenceFileStore::PreferenceFileStore(const QString &directory, const QString &domain, const Clock &clock)
    : m_clock(clock)
    , m_directory(directory)
    , m_path(QDir(directory).filePath(domain + QStringLiteral(".json")))
    , m_lockPath(QDir(directory).filePath(domain + QStringLiteral(".lock")))
{
    // A damaged file loads as far as it can be read, and stays as it is until a setting changes.
    PreferenceFile::Contents contents = PreferenceFile::read(m_path);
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
    // The value in memory changes even when the disk refuses it, so the running program keeps
    // working with what the user chose.
    auto keepInMemoryOnly = [&] {
        PreferenceMap next = m_values;
        change(next);
        m_values = std::move(next);
        return false;
    };
    if (m_directory.isEmpty() || !PreferenceFile::ensurePrivateDirectory(m_directory))
        return keepInMemoryOnly();
    FileLock fileLock(m_lockPath);
    if (!fileLock.locked())
        return keepInMemoryOnly();

    // Another process may have written since this one last read: change what the file holds now.
    PreferenceFile::Contents current = PreferenceFile::read(m_path);
    if (current.damaged) {
        // Nothing of the file can be carried over: change what this process read.
        current.values = m_values;
        current.unreadable = m_unreadable;
    }
    PreferenceMap next = current.values;
    change(next);
    m_unreadable = current.unreadable;
    if (next == current.values) {
        m_values = std::move(next);
        return true;
    }
    m_values = next;
    if (current.damaged && QFileInfo::exists(m_path) && !moveAside())
        return false; // writing now would destroy what could not be read
    if (!PreferenceFile::writeAtomically(m_path, PreferenceFile::encode(next, m_unreadable)))
        return false;
    m_damaged = false;
    return true;
}

bool PreferenceFileStore::moveAside() const
{
    const QString stamp = m_clock.now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) != 0) {
        qCCritical(lcQuillanePreferences)
            << "The unreadable settings file could not be moved aside; not writing over it";
        return false;
    }
    qCWarning(lcQuillanePreferences).noquote()
        << "Settings file could not be read whole; kept it as" << logging::privatePath(aside);
    return true;
}

} // namespace quillane
