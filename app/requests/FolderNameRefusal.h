#pragma once

#include <QDateTime>
#include <QString>

namespace quillane {

class PreferenceStore;

// What the file-manager helper leaves in the app group when the item the user acted on names a
// folder whose name holds a line break or another control character, which no road from another
// program takes: that there was such a refusal, for the application to show, and when (under
// "pendingFolderNameRefusal", seconds since 1970). Never the name, which the channel would not
// carry whole. The helper then posts the request's notification, and the application takes a
// refusal as it takes a request (ExtensionCommunicator).
struct FolderNameRefusal
{
    // The app-group key that holds the one pending refusal.
    static QString pendingKey();

    // False when the store could not be written.
    static bool leave(PreferenceStore &store, const QDateTime &now);
    // Whether a refusal was left, at most `NoteRequest::maxAgeSeconds` away from `now` either way;
    // whatever was left is taken out in the same step, so it is shown once and an old one never.
    static bool take(PreferenceStore *store, const QDateTime &now);
};

} // namespace quillane
