#pragma once

#include "Vellumcraft/NoteFileName.h"

#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>

#include <atomic>
#include <cerrno>

namespace quillane {

// Folders held in memory for the next-number scan. A folder can refuse to be listed, and a folder
// can be held back until the test releases it, to finish scans in an order of the test's choosing.
class FakeNoteFolderLister final : public NoteFolderLister
{
public:
    void setEntries(const QString &folder, const QStringList &names)
    {
        QMutexLocker lock(&m_mutex);
        m_entries.insert(folder, names);
    }
    void setUnreadable(const QString &folder)
    {
        QMutexLocker lock(&m_mutex);
        m_unreadable.insert(folder);
    }
    void holdBack(const QString &folder)
    {
        QMutexLocker lock(&m_mutex);
        m_held.insert(folder);
    }
    void release() { m_gate.release(1000); }
    // Whether any listing ran on the thread that made the lister (the main thread).
    bool listedOnMainThread() const { return m_onMainThread.load(); }
    int listings() const { return m_listings.load(); }

    bool exists(const QString &path) const override
    {
        QMutexLocker lock(&m_mutex);
        return m_entries.contains(path) || m_unreadable.contains(path);
    }

    Result<QStringList, FolderListingError> visibleEntryNames(const QString &folderPath) const override
    {
        if (QThread::currentThread() == m_owner)
            m_onMainThread = true;
        bool held = false;
        {
            QMutexLocker lock(&m_mutex);
            held = m_held.contains(folderPath);
        }
        if (held)
            m_gate.acquire();
        ++m_listings;
        QMutexLocker lock(&m_mutex);
        if (m_unreadable.contains(folderPath))
            return FolderListingError{EACCES, folderPath, QStringLiteral("Permission denied")};
        return m_entries.value(folderPath);
    }

private:
    mutable QMutex m_mutex;
    QMap<QString, QStringList> m_entries;
    QSet<QString> m_unreadable;
    QSet<QString> m_held;
    mutable QSemaphore m_gate;
    QThread *m_owner = QThread::currentThread();
    mutable std::atomic<bool> m_onMainThread{false};
    mutable std::atomic<int> m_listings{0};
};

} // namespace quillane
