#include "platform/core/BackendModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMutex>
#include <QThreadPool>
#include <QTimer>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcModule, "com.quillane.Quillane.modules", QtInfoMsg)

std::optional<QStringList> g_folders;

// One part loads at a time, so a first use that comes while the warm-up loads a part waits for the
// whole of it instead of racing the loader.
QMutex g_loading;

// Loads the part into `library`; nothing, or why it couldn't be loaded.
std::optional<QString> loadPart(QLibrary &library, const QString &name, const QStringList &folders)
{
    const QString fileName = QStringLiteral("libquillane-%1.so").arg(name);
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo(path).isFile())
            continue;
        const QMutexLocker lock(&g_loading);
        // Every symbol resolved now: a part that doesn't fit this build fails here, not mid-feature.
        library.setFileName(path);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            qCWarning(lcModule, "Could not load %s: %s", qUtf8Printable(path), qUtf8Printable(library.errorString()));
            return library.errorString();
        }
        return std::nullopt;
    }
    qCWarning(lcModule, "%s is not installed", qUtf8Printable(fileName));
    return QStringLiteral("%1 is not installed").arg(fileName);
}
} // namespace

QStringList BackendModule::defaultFolders()
{
    if (g_folders)
        return *g_folders;
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {programFolder, QDir::cleanPath(programFolder + QStringLiteral("/" QUILLANE_MODULE_SUBDIR))};
}

void BackendModule::setDefaultFolders(std::optional<QStringList> folders)
{
    g_folders = std::move(folders);
}

Result<QFunctionPointer, QString> BackendModule::entry(const QString &name, const char *entry,
                                                       const QStringList &folders)
{
    QLibrary library;
    if (const std::optional<QString> error = loadPart(library, name, folders))
        return *error;
    if (QFunctionPointer function = library.resolve(entry))
        return function;
    return QStringLiteral("%1 has no %2").arg(library.fileName(), QString::fromLatin1(entry));
}

void BackendModule::preloadInBackground(const QStringList &names, const QStringList &folders)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [names, folders] {
        QThreadPool::globalInstance()->start([names, folders] {
            for (const QString &name : names) {
                QLibrary library; // a loaded part stays loaded when this goes
                loadPart(library, name, folders);
            }
        });
    });
}

} // namespace quillane
