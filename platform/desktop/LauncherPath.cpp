/*
 * Picks the executable file `quillane` in the running program's folder, or the running program
 * itself when no such file is there.
 */
#include "platform/desktop/LauncherPath.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace quillane {

QString LauncherPath::current()
{
    const QString running = QCoreApplication::applicationFilePath();
    const QString launcher = QCoreApplication::applicationDirPath() + QStringLiteral("/quillane");
    const QFileInfo info(launcher);
    return info.isFile() && info.isExecutable() && launcher != running ? launcher : running;
}

} // namespace quillane
