#include "platform/core/BackendModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcModule, "com.quillane.Quillane.modules", QtInfoMsg)

std::optional<QStringList> g_folders;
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
    const QString fileName = QStringLiteral("libquillane-%1.so").arg(name);
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo(path).isFile())
            continue;
        // Every symbol resolved now: a part that doesn't fit this build fails here, not mid-feature.
        QLibrary library(path);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            qCWarning(lcModule, "Could not load %s: %s", qUtf8Printable(path), qUtf8Printable(library.errorString()));
            return QString(library.errorString());
        }
        if (QFunctionPointer function = library.resolve(entry))
            return function;
        return QStringLiteral("%1 has no %2").arg(path, QString::fromLatin1(entry));
    }
    qCWarning(lcModule, "%s is not installed", qUtf8Printable(fileName));
    return QStringLiteral("%1 is not installed").arg(fileName);
}

} // namespace quillane
