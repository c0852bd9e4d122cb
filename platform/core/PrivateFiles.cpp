/*
 * Makes folders and files with access for their owner alone, reporting failure by return value.
 */
#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace quillane {

bool PrivateFiles::makeFolder(const QString &path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    // mkpath leaves an existing folder as it is, and makes new ones under the umask.
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

bool PrivateFiles::writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Set on the temporary file before any bytes go in, so the contents never sit under a wider
    // mode.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Until commit renames the temporary file, the old file stays intact, so a short write leaves
    // it as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace quillane
