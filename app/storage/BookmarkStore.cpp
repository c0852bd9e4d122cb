/*
 * Keeps one folder bookmark in the preference store and lends out the folder it resolves to,
 * counting the borrowers. The bookmark is read only when no access is open; later callers share
 * the URL already held. Saving a new bookmark therefore leaves an open access on its old folder
 * until the count runs out or stopAllAccess ends it.
 */
#include "app/storage/BookmarkStore.h"

#include "app/settings/AppSettings.h"
#include "platform/core/Bookmark.h"
#include "platform/core/PreferenceStore.h"

#include <QDir>
#include <QLoggingCategory>
#include <QMutexLocker>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcBookmarks, "com.quillane.BookmarkStore", QtInfoMsg)

const QString bookmarkKey = QStringLiteral("mattersRootBookmark");

QString standardised(const QString &path)
{
    // Works on the text alone, so symbolic links are not followed: "/a/b/../c" becomes "/a/c". A
    // relative path is taken from the current folder.
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

} // namespace

BookmarkStore &BookmarkStore::shared()
{
    static BookmarkStore store(AppSettings::shared().defaults());
    return store;
}

// Only a reference is held, so the preference store must outlive this object.
BookmarkStore::BookmarkStore(PreferenceStore &defaults) : m_defaults(defaults)
{
    if (m_defaults.contains(QStringLiteral("securityScopedBookmarks")))
        m_defaults.remove(QStringLiteral("securityScopedBookmarks"));
}

bool BookmarkStore::saveMattersRoot(const QUrl &mattersFolder)
{
    QString error;
    const auto data = Bookmark::make(mattersFolder.toLocalFile(), &error);
    if (!data) {
        qCCritical(lcBookmarks).noquote() << "Couldn't bookmark the matters folder:" << error;
        m_defaults.remove(bookmarkKey);
        return false;
    }
    m_defaults.setData(bookmarkKey, *data);
    return true;
}

std::optional<QUrl> BookmarkStore::startAccessing(const QUrl &location, const QString &grantedPath)
{
    // An empty granted path would standardise to the current folder, so it is refused first.
    if (grantedPath.isEmpty() || !isInside(location.toLocalFile(), grantedPath))
        return std::nullopt;

    QMutexLocker locker(&m_lock);
    if (m_activeAccess) {
        ++m_activeAccess->count;
        return m_activeAccess->url;
    }
    const auto data = m_defaults.data(bookmarkKey);
    if (!data)
        return std::nullopt;
    const auto resolved = Bookmark::resolve(*data);
    if (!resolved)
        return std::nullopt;
    if (resolved->stale) {
        // If renewal fails, the old bookmark stays and the resolved path is still used.
        if (const auto fresh = Bookmark::make(resolved->path))
            m_defaults.setData(bookmarkKey, *fresh);
    }
    // Ordinary permissions govern the folder on Linux; there is nothing to open beyond the count.
    m_activeAccess = ActiveAccess{QUrl::fromLocalFile(resolved->path), 1};
    return m_activeAccess->url;
}

void BookmarkStore::stopAccessing(const QUrl &location)
{
    QMutexLocker locker(&m_lock);
    // Callers must pass the URL startAccessing returned, not the location inside it that they
    // asked about.
    if (!m_activeAccess || m_activeAccess->url != location)
        return;
    if (m_activeAccess->count <= 1)
        m_activeAccess.reset();
    else
        --m_activeAccess->count;
}

void BookmarkStore::stopAllAccess()
{
    QMutexLocker locker(&m_lock);
    m_activeAccess.reset();
}

bool BookmarkStore::isInside(const QString &path, const QString &grantedPath)
{
    const QString inner = standardised(path);
    QString outer = standardised(grantedPath);
    if (inner == outer)
        return true;
    // The slash keeps "/a/matters2" out of "/a/matters"; the root "/" already ends in one.
    if (!outer.endsWith(QLatin1Char('/')))
        outer += QLatin1Char('/');
    return inner.startsWith(outer);
}

int BookmarkStore::activeAccessCount() const
{
    QMutexLocker locker(&m_lock);
    return m_activeAccess ? m_activeAccess->count : 0;
}

} // namespace quillane
