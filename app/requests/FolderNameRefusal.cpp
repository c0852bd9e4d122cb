/*
 * Keeps one timestamp in a preference store: leave() overwrites it, and take() removes it and
 * reports whether it was recent.
 */
#include "app/requests/FolderNameRefusal.h"

#include "app/requests/NoteRequest.h"
#include "platform/core/PreferenceStore.h"

#include <cmath>

namespace quillane {

QString FolderNameRefusal::pendingKey()
{
    return QStringLiteral("pendingFolderNameRefusal");
}

bool FolderNameRefusal::leave(PreferenceStore &store, const QDateTime &now)
{
    // Milliseconds survive as the fraction: 1700000000500 ms is stored as 1700000000.5.
    const double seconds = double(now.toMSecsSinceEpoch()) / 1000.0;
    return store.update([&](PreferenceMap &values) { values.insert(pendingKey(), seconds); });
}

bool FolderNameRefusal::take(PreferenceStore *store, const QDateTime &now)
{
    if (!store)
        return false;
    const std::optional<PreferenceValue> taken = store->take(pendingKey());
    // A value of another type counts as no refusal, though it has already been removed.
    const double *seconds = taken ? std::get_if<double>(&*taken) : nullptr;
    if (!seconds || !now.isValid())
        return false;
    // A clock set back must not keep a refusal alive either.
    return std::abs(double(now.toMSecsSinceEpoch()) / 1000.0 - *seconds) <= NoteRequest::maxAgeSeconds;
}

} // namespace quillane
