/*
 * Turns a matter's two folder URLs and optional client details into display text. The save
 * location starts with the display name, which falls back to the folder name when there is no
 * client.
 */
#include "Vellumcraft/MatterContext.h"

#include <QDir>
#include <QFileInfo>

namespace quillane {

MatterContext::MatterContext(const QUrl &matterRootURL, const QUrl &saveURL)
    : matterRootURL(matterRootURL), saveURL(saveURL)
{
}

MatterContext::MatterContext(const QUrl &matterRootURL, const QUrl &saveURL, const std::optional<QString> &matterNumber,
                             const std::optional<QString> &clientName, const std::optional<QString> &matterType)
    : matterRootURL(matterRootURL)
    , saveURL(saveURL)
    , matterNumber(matterNumber)
    , clientName(clientName)
    , matterType(matterType)
{
}

QString MatterContext::matterFolderName() const
{
    // A folder URL may end in "/", which QUrl::fileName would read as an empty last component.
    QString path = matterRootURL.isLocalFile() ? matterRootURL.toLocalFile() : matterRootURL.path();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // A lone "/" has no last component and would give an empty name, so the root is shown as
    // itself.
    if (path == QStringLiteral("/"))
        return path;
    return path.section(u'/', -1);
}

QString MatterContext::displayName() const
{
    if (!clientName)
        return matterFolderName();
    if (matterType)
        return *clientName + QStringLiteral(" \u2013 ") + *matterType;
    return *clientName;
}

QString MatterContext::saveLocationText() const
{
    // Cleaned paths drop trailing slashes, so "/m/Smith/" and "/m/Smith" compare equal below.
    const QString savePath = QDir::cleanPath(saveURL.toLocalFile());
    const QString matterPath = QDir::cleanPath(matterRootURL.toLocalFile());
    const QString name = displayName();
    if (savePath == matterPath)
        return name;
    const QString separator = QStringLiteral(" \u203A ");
    // The added slash keeps "/m/Smithson" from counting as inside "/m/Smith". Inside the matter,
    // "/m/Smith/Letters/2026" shows as "Letters › 2026"; a folder elsewhere shows only its last
    // component.
    const QString prefix = matterPath + u'/';
    const QString location = savePath.startsWith(prefix) ? savePath.mid(prefix.size()).replace(u'/', separator)
                                                         : QFileInfo(savePath).fileName();
    return name + separator + location;
}

} // namespace quillane
