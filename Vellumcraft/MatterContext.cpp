#include "Vellumcraft/MatterContext.h"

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

} // namespace quillane
