/*
 * Finds the user's data folder from the environment, and makes a folder only where lstat finds
 * nothing or a real folder of this user's.
 */
#include "app/storage/PrivateFolder.h"

#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace quillane {

QString PrivateFolder::dataHome()
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!data.isEmpty() && QDir::isAbsolutePath(data))
        return data;
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() || !QDir::isAbsolutePath(home) ? QString() : home + QStringLiteral("/.local/share");
}

bool PrivateFolder::make(const QString &folder)
{
    if (!QDir::isAbsolutePath(folder))
        return false;
    const QByteArray name = QFile::encodeName(folder);
    const auto isOurs = [&name] {
        struct stat st
        {};
        // lstat does not follow a link, so even a link to a folder of this user's fails S_ISDIR.
        return ::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    };
    // Looked at first too: a link in its place must not have its target's mode changed.
    struct stat st
    {};
    if (::lstat(name.constData(), &st) == 0 && !isOurs())
        return false;
    // Asked again of what stands there now, not of what the first look saw.
    return PrivateFiles::makeFolder(folder) && isOurs();
}

} // namespace quillane
