#include "app/storage/RecentMatterFolders.h"

#include "Vellumcraft/JsonCoding.h"
#include "platform/core/PreferenceStore.h"

#include <QDir>
#include <QJsonArray>
#include <QMutex>
#include <QMutexLocker>

namespace quillane {

namespace {

const QString key = QStringLiteral("recentMatterFolders");

QString standardised(const QString &path)
{
    return QDir::cleanPath(path);
}

} // namespace

QList<QUrl> RecentMatterFolders::load(const PreferenceStore &defaults)
{
    const auto data = defaults.data(key);
    if (!data)
        return {};
    const auto parsed = json::parse(*data);
    if (!parsed)
        return {};
    const auto paths = json::stringListFromJson(parsed.value());
    if (!paths)
        return {};
    QList<QUrl> folders;
    for (const QString &path : paths.value())
        folders.append(QUrl::fromLocalFile(path));
    return folders;
}

void RecentMatterFolders::remember(const QUrl &folder, PreferenceStore &defaults)
{
    // A save's completion, the picker and the intents all remember folders; without the lock two
    // of them at once would each write a list missing the other's folder.
    static QMutex lock;
    QMutexLocker locker(&lock);

    const QString path = standardised(folder.toLocalFile());
    QStringList paths;
    for (const QUrl &url : load(defaults))
        paths.append(standardised(url.toLocalFile()));
    paths.removeAll(path);
    paths.prepend(path);
    if (paths.size() > maxFolders)
        paths.resize(maxFolders);
    defaults.setData(key, json::encode(QJsonArray::fromStringList(paths)));
}

} // namespace quillane
