/*
 * Turns search index items back into matters. Both lookups hand the index a callback and return
 * without a result; when the index answers, the callback passes what it got through entity(),
 * which rebuilds a matter from the JSON stored with the item, and then calls done. An item that
 * fails the checks is left out without an error.
 */
#include "app/intents/MatterIndexReader.h"

#include "app/intents/MatterQuery.h"
#include "platform/core/FileSystem.h"
#include "platform/searchindex/SearchIndex.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace quillane {

namespace {

std::optional<QString> optionalText(const QJsonValue &value)
{
    // A null, missing or non-string value becomes an absent part, the reverse of how
    // MatterEntity::toJson() writes it.
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

MatterIndexReader::MatterIndexReader(std::shared_ptr<SearchIndex> index) : m_index(std::move(index)) {}

std::optional<MatterEntity> MatterIndexReader::entity(const SearchableItem &item)
{
    if (item.domainIdentifier != MatterQuery::domainIdentifier)
        return std::nullopt;
    // Bytes that aren't JSON give an empty object, so the folder is an empty string and fails the
    // leading slash test below.
    const QJsonObject o = QJsonDocument::fromJson(item.associatedEntity).object();
    const QString folder = o.value(QStringLiteral("folder")).toString();
    // Only an absolute folder, the one the item is stored under, is taken for the matter.
    if (!folder.startsWith(QLatin1Char('/')) || folder.contains(QChar(u'\0'))
        || standardizedPath(QUrl::fromLocalFile(folder)) != item.uniqueIdentifier)
        return std::nullopt;
    return MatterEntity{item.uniqueIdentifier, optionalText(o.value(QStringLiteral("matterNumber"))),
                        optionalText(o.value(QStringLiteral("clientName"))),
                        optionalText(o.value(QStringLiteral("matterType"))), QUrl::fromLocalFile(folder)};
}

void MatterIndexReader::searchLater(const QString &text, int limit,
                                    std::function<void(const QList<MatterEntity> &)> done) const
{
    // The limit goes to the index, before entity() filters, so dropped items aren't replaced and
    // done may get fewer.
    m_index->searchLater(MatterQuery::domainIdentifier, text, limit,
                         [done = std::move(done)](const QList<SearchableItem> &items) {
                             QList<MatterEntity> matters;
                             for (const SearchableItem &item : items)
                                 if (auto matter = entity(item))
                                     matters.append(std::move(*matter));
                             done(matters);
                         });
}

void MatterIndexReader::matterLater(const QString &identifier,
                                    std::function<void(const std::optional<MatterEntity> &)> done) const
{
    // This lookup names no domain, so entity() has to turn away items of other kinds.
    m_index->itemLater(identifier, [done = std::move(done)](const std::optional<SearchableItem> &item) {
        done(item ? entity(*item) : std::nullopt);
    });
}

} // namespace quillane
