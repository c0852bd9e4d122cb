#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillane {

// A reference to a file or folder that survives a rename within its folder. Linux has no
// bookmark service, so the data carries the absolute path with the device and inode it had when
// the bookmark was made; resolving looks at the path first and then among the neighbours for the
// same inode.
class Bookmark
{
public:
    struct Resolved
    {
        QString path;
        // The item was found somewhere else than the stored path said (or the path now holds
        // another item): the caller should make fresh bookmark data.
        bool stale = false;
    };

    // Bookmark data for an existing item, or nothing with the reason in *error (also for a path
    // holding a NUL, which no item has).
    static std::optional<QByteArray> make(const QString &path, QString *error = nullptr);

    // Where the item is now: at its stored path (same inode), renamed within its folder (stale),
    // or at its stored path as another item of the same kind (stale, as after a file was
    // replaced by a newer version of itself). Nothing when none of these holds or the data is
    // not a bookmark; data whose path holds a NUL is damaged (logged).
    static std::optional<Resolved> resolve(const QByteArray &data);
};

} // namespace quillane
