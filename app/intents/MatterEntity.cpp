/*
 * Builds a matter value from a search result, a bare folder or a recent note, and turns it into
 * display text, search keywords and JSON. The make overloads take the id from the folder's
 * standardized path, so it depends on the folder alone and not on what its name says. Two of them
 * parse the folder's name under a pattern; a search result already brings its parts.
 */
#include "app/intents/MatterEntity.h"

#include "app/storage/MatterFolderSearch.h"
#include "platform/core/FileSystem.h"

#include <QFileInfo>

namespace quillane {

namespace {

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

QJsonValue optionalText(const std::optional<QString> &s)
{
    // An absent part is written as null, so its key is in the JSON either way.
    return s ? QJsonValue(*s) : QJsonValue(QJsonValue::Null);
}

} // namespace

MatterEntity MatterEntity::make(const MatterSearchResult &result)
{
    return {standardizedPath(result.url), result.matterNumber, result.clientName, result.matterType, result.url};
}

MatterEntity MatterEntity::make(const QUrl &folder, ParsingPattern::PatternType pattern)
{
    const QString path = standardizedPath(folder);
    MatterEntity entity{path, std::nullopt, std::nullopt, std::nullopt, folder};
    // When the name doesn't parse, the three parts stay empty and title() falls back to the
    // folder's name.
    if (const auto parsed = MatterFolderSearch::parseFolderName(nameOf(path), pattern)) {
        entity.matterNumber = parsed->matterNumber;
        entity.clientName = parsed->clientName;
        entity.matterType = parsed->matterType;
    }
    return entity;
}

MatterEntity MatterEntity::make(const RecentNote &note, ParsingPattern::PatternType pattern)
{
    const QUrl url = QUrl::fromLocalFile(note.matterFolder());
    MatterEntity entity{standardizedPath(url), note.matterNumber, note.clientName, std::nullopt, url};
    if (const auto parsed = MatterFolderSearch::parseFolderName(nameOf(url.toLocalFile()), pattern)) {
        // What the folder's name says wins; the note's record fills in only a number or client
        // that the name lacks. The matter type comes from the name alone.
        entity.matterNumber = parsed->matterNumber ? parsed->matterNumber : note.matterNumber;
        entity.clientName = parsed->clientName ? parsed->clientName : note.clientName;
        entity.matterType = parsed->matterType;
    }
    return entity;
}

QString MatterEntity::title() const
{
    return joinedNonEmptyParts({matterNumber, clientName, matterType}).value_or(nameOf(folderURL.toLocalFile()));
}

QString MatterEntity::subtitle() const
{
    // absolutePath() drops the last component: /m/2024/Smith gives /m/2024, so the subtitle is
    // 2024.
    return nameOf(QFileInfo(standardizedPath(folderURL)).absolutePath());
}

QStringList MatterEntity::keywords() const
{
    QStringList words;
    for (const auto &part : {matterNumber, clientName, matterType})
        if (part)
            words.append(*part);
    words.append(nameOf(standardizedPath(folderURL)));
    return words;
}

QJsonObject MatterEntity::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("title"), title()},
                       {QStringLiteral("subtitle"), subtitle()},
                       {QStringLiteral("matterNumber"), optionalText(matterNumber)},
                       {QStringLiteral("clientName"), optionalText(clientName)},
                       {QStringLiteral("matterType"), optionalText(matterType)},
                       {QStringLiteral("folder"), standardizedPath(folderURL)}};
}

} // namespace quillane
