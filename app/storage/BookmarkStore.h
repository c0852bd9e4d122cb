#pragma once

#include "app/storage/NoteSaveRoles.h"

#include <QMutex>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillane {

class PreferenceStore;

// Keeps the bookmark of the matters folder (the folder holding all client matters) under
// "mattersRootBookmark" and counts who is using the folder, so overlapping saves share one open
// access and only the last of them ends it. Linux grants access through ordinary permissions;
// the counting is kept so callers pair their start and stop calls the same way everywhere.
class BookmarkStore final : public BookmarkStoring
{
public:
    // On the application's preference store (AppSettings::shared().defaults()), which the
    // application makes on the main thread at start-up.
    static BookmarkStore &shared();

    // Removes the obsolete key "securityScopedBookmarks".
    explicit BookmarkStore(PreferenceStore &defaults);

    // Whether the bookmark was stored; a failure removes any earlier bookmark.
    bool saveMattersRoot(const QUrl &mattersFolder);
    // The matters folder, now open for one more user, when `location` lies inside the granted
    // path and the bookmark resolves; nothing otherwise (the caller then relies on ordinary
    // permissions). A stale bookmark is renewed.
    std::optional<QUrl> startAccessing(const QUrl &location, const QString &grantedPath) override;
    // Releases one use of the open location; any other location changes nothing.
    void stopAccessing(const QUrl &location) override;
    // Ends the open access whatever its count (at quit).
    void stopAllAccess();

    // Standardised `path` equals or lies below standardised `grantedPath` (case counts).
    static bool isInside(const QString &path, const QString &grantedPath);

    // For tests and diagnostics: how many users hold the open access (0 when none).
    int activeAccessCount() const;

private:
    struct ActiveAccess
    {
        QUrl url;
        int count = 0;
    };

    PreferenceStore &m_defaults;
    mutable QMutex m_lock;
    std::optional<ActiveAccess> m_activeAccess;
};

} // namespace quillane
