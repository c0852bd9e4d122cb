#pragma once

#include <QByteArray>
#include <QString>

namespace quillane {

// Folders and files only the user may read: settings, drafts and the search index name the
// user's clients.
class PrivateFiles
{
public:
    PrivateFiles() = delete;

    // Makes the folder (and its parents) when missing and sets it to mode 0700, also when it
    // already existed with a wider mode: pass only folders of our own. False when either fails.
    static bool makeFolder(const QString &path);

    // Writes the file atomically (a temporary file renamed over it) with mode 0600. On failure
    // the reason is put in `error` when given.
    static bool writeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);
};

} // namespace quillane
