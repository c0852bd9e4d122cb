/*
 * Turns a saved note into a SearchableItem and hands it to a SearchIndex, and turns the items
 * found back into FileNoteEntity values. The note travels inside its item as JSON: makeItem()
 * writes it and entity() reads it back, so the two must agree on the keys. The file's path is the
 * item's key, used alike for adding, removing and looking up. The shared indexer and the matters
 * use one index, so searches name the notes' domain and lookups by path check it afterwards.
 */
#include "app/storage/SpotlightIndexer.h"

#include "Vellumcraft/JsonCoding.h"
#include "Vellumcraft/TextUtils.h"
#include "platform/searchindex/SearchIndex.h"
#include "platform/searchindex/SqliteSearchIndex.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcSpotlight, "com.quillane.Spotlight", QtInfoMsg)

// The failure texts the completions log; they only log, so they hold nothing of the indexer.
SearchIndex::Completion logFailure(const char *what)
{
    // Only the pointer is captured, and the completion may run after the submitting call has
    // returned, so `what` must outlive it. The callers here pass string literals, which do.
    return [what](const std::optional<QString> &error) {
        if (error)
            qCCritical(lcSpotlight).noquote() << what << *error;
    };
}

// The keys are those entity() looks up, so a key renamed in one place must be renamed in the
// other. The entity's optional fifth member isn't written and comes back as nullopt.
QByteArray entityJson(const FileNoteEntity &entity)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), entity.id);
    o.insert(QStringLiteral("title"), entity.title);
    o.insert(QStringLiteral("noteType"), entity.noteType);
    o.insert(QStringLiteral("date"), json::dateToJson(entity.date));
    o.insert(QStringLiteral("fileURL"), json::urlToJson(entity.fileURL));
    o.insert(QStringLiteral("bodyText"), entity.bodyText);
    return json::encode(o);
}

} // namespace

namespace {

// One index, one worker and one connection for the file, whatever the domain.
const std::shared_ptr<SqliteSearchIndex> &defaultIndex()
{
    // Made on first use and then shared by every caller, so the handler set in
    // onSharedIndexStartedAfresh() applies to the very index that shared() works on.
    static const auto index = std::make_shared<SqliteSearchIndex>();
    return index;
}

} // namespace

SpotlightIndexer &SpotlightIndexer::shared()
{
    static SpotlightIndexer indexer(defaultIndex());
    return indexer;
}

std::shared_ptr<SearchIndex> SpotlightIndexer::sharedIndex()
{
    return defaultIndex();
}

void SpotlightIndexer::onSharedIndexStartedAfresh(std::function<void()> refill)
{
    defaultIndex()->setStartedAfreshHandler(std::move(refill));
}

SpotlightIndexer::SpotlightIndexer(std::shared_ptr<SearchIndex> index) : m_index(std::move(index)) {}

QString SpotlightIndexer::makeTitle(const QString &noteTypeName, const std::optional<QString> &matterNumber,
                                    const std::optional<QString> &clientName,
                                    const std::optional<QString> &fallbackTitle)
{
    QString matter = joinedMatterNumberAndClient(matterNumber, clientName);
    if (matter.isEmpty()) {
        // The fallback counts only when number and client give no text. Type "Attendance" with the
        // fallback "  Lease " gives "Attendance – Lease"; with no fallback, or one that trims to
        // nothing, the title is "Attendance" without a dash.
        if (!fallbackTitle)
            return noteTypeName;
        matter = text::trimmedBlanksAndTabs(*fallbackTitle);
    }
    if (matter.isEmpty())
        return noteTypeName;
    return noteTypeName + QStringLiteral(" \u2013 ") + matter;
}

QString SpotlightIndexer::contentType(const QUrl &fileURL)
{
    // The suffix is what follows the last dot, in lower case, so "Call.v2.PDF" counts as "pdf". A
    // name with an unknown suffix or none ends as plain text.
    const QString ext = QFileInfo(fileURL.path()).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    if (ext == QLatin1String("md") || ext == QLatin1String("markdown"))
        return QStringLiteral("text/markdown");
    return QStringLiteral("text/plain");
}

SearchableItem SpotlightIndexer::makeItem(const QUrl &fileURL, const QString &noteTypeName,
                                          const std::optional<QString> &matterNumber,
                                          const std::optional<QString> &clientName, const QString &fallbackTitle,
                                          const std::optional<QString> &noteDescription, const QString &bodyText,
                                          const std::optional<QString> &authorName,
                                          const std::optional<QString> &firmName, const QDateTime &createdAt,
                                          const QDateTime &now)
{
    SearchableItem item;
    // remove() deletes by this same string, and isIndexedNote() looks it up as the local file
    // path, which is equal for an ordinary local file URL. Changing the form here alone would
    // leave items that can be neither removed nor found.
    item.uniqueIdentifier = fileURL.path();
    item.domainIdentifier = domainIdentifier;
    item.contentType = contentType(fileURL);
    item.title = makeTitle(noteTypeName, matterNumber, clientName, fallbackTitle);
    item.contentDescription = bodyText;
    item.textContent = bodyText;
    item.displayName = noteDescription ? item.title + QStringLiteral(" \u2014 ") + *noteDescription : item.title;
    item.keywords.append(noteTypeName);
    // Absent values are skipped, but a value that is present and empty is still added as a
    // keyword.
    for (const auto &keyword : {matterNumber, clientName, noteDescription, authorName, firmName})
        if (keyword)
            item.keywords.append(*keyword);
    item.contentURL = fileURL.toString();
    item.contentCreationDate = createdAt;
    item.metadataModificationDate = now;

    QString matter = joinedMatterNumberAndClient(matterNumber, clientName);
    if (matter.isEmpty())
        matter = fallbackTitle;
    // The entity's title puts the matter first, unlike the item's own title. Number and client
    // "013456 SMITH John", type "Telephone Attendance" and description " lease " give "013456
    // SMITH John — Telephone Attendance — lease"; a description of blanks adds no third part.
    QStringList titleParts{matter, noteTypeName};
    if (noteDescription) {
        const QString description = text::trimmedBlanksAndTabs(*noteDescription);
        if (!description.isEmpty())
            titleParts.append(description);
    }
    const FileNoteEntity entity{
        fileURL.path(), titleParts.join(QStringLiteral(" \u2014 ")), noteTypeName, createdAt, std::nullopt, fileURL,
        bodyText};
    // The whole entity, body text included, goes into the item, so a search result can be rebuilt
    // without opening the note's file.
    item.associatedEntity = entityJson(entity);
    item.associatedEntityPriority = 0;
    return item;
}

std::optional<FileNoteEntity> SpotlightIndexer::entity(const SearchableItem &item)
{
    if (item.associatedEntity.isEmpty())
        return std::nullopt;
    const auto parsed = json::parse(item.associatedEntity);
    if (!parsed || !parsed.value().isObject())
        return std::nullopt;
    const QJsonObject o = parsed.value().toObject();
    const auto date = json::dateFromJson(o.value(QStringLiteral("date")));
    const auto url = json::urlFromJson(o.value(QStringLiteral("fileURL")));
    // Date and location are required, and the entity is refused without them. The text fields are
    // lenient: toString() gives an empty string for a key that is missing or isn't a string.
    if (!date || !url)
        return std::nullopt;
    return FileNoteEntity{o.value(QStringLiteral("id")).toString(),
                          o.value(QStringLiteral("title")).toString(),
                          o.value(QStringLiteral("noteType")).toString(),
                          date.value(),
                          std::nullopt,
                          url.value(),
                          o.value(QStringLiteral("bodyText")).toString()};
}

void SpotlightIndexer::index(const QUrl &fileURL, const QString &noteTypeName,
                             const std::optional<QString> &matterNumber, const std::optional<QString> &clientName,
                             const QString &fallbackTitle, const std::optional<QString> &noteDescription,
                             const QString &bodyText, const std::optional<QString> &authorName,
                             const std::optional<QString> &firmName, const QDateTime &createdAt)
{
    // The modification date is the moment of submission, while the creation date stays the note's
    // own, also when reindex() submits an old note again.
    const SearchableItem item = makeItem(fileURL, noteTypeName, matterNumber, clientName, fallbackTitle,
                                         noteDescription, bodyText, authorName, firmName, createdAt,
                                         QDateTime::currentDateTime());
    m_index->indexItems({item}, logFailure("Spotlight indexing failed:"));
}

void SpotlightIndexer::remove(const QUrl &fileURL)
{
    m_index->deleteItems({fileURL.path()}, logFailure("Spotlight removal failed:"));
}

void SpotlightIndexer::reindex(const QList<RecentNote> &notes, const std::optional<QString> &authorName,
                               const std::optional<QString> &firmName)
{
    for (const RecentNote &note : notes) {
        // A note whose file is gone is passed over, not removed: an item the index already holds
        // for it stays there.
        if (!QFileInfo::exists(note.fileURL.toLocalFile()))
            continue;
        // The note's matterLabel() serves as the fallback title, used when number and client yield
        // nothing.
        index(note.fileURL, note.noteTypeName, note.matterNumber, note.clientName, note.matterLabel(),
              note.noteDescription, note.bodyText, authorName, firmName, note.createdAt);
    }
}

void SpotlightIndexer::removeAll()
{
    m_index->deleteAllItems(logFailure("Spotlight purge failed:"));
}

namespace {

// Items whose entity is missing or doesn't read are dropped without a log entry and the order of
// the rest is kept. The limit was applied by the index before this, so a search with limit 50 that
// meets two such items returns at most 48 notes.
QList<FileNoteEntity> entities(const QList<SearchableItem> &items)
{
    QList<FileNoteEntity> out;
    for (const SearchableItem &item : items)
        if (auto e = SpotlightIndexer::entity(item))
            out.append(std::move(*e));
    return out;
}

// A lookup by path isn't confined to a domain, and the index also holds items that aren't notes,
// so a hit counts only when its domain is the notes' own.
bool isNote(const std::optional<SearchableItem> &item)
{
    return item && item->domainIdentifier == SpotlightIndexer::domainIdentifier;
}

} // namespace

QList<FileNoteEntity> SpotlightIndexer::search(const QString &text, int limit) const
{
    return entities(m_index->search(domainIdentifier, text, limit));
}

bool SpotlightIndexer::isIndexedNote(const QUrl &fileURL) const
{
    return isNote(m_index->item(fileURL.toLocalFile()));
}

void SpotlightIndexer::searchLater(const QString &text, int limit,
                                   std::function<void(const QList<FileNoteEntity> &)> done) const
{
    // The closure holds `done` and nothing of the indexer, so the answer can still be delivered
    // after the indexer is gone. The conversion to entities runs wherever the index calls back.
    m_index->searchLater(domainIdentifier, text, limit,
                         [done = std::move(done)](const QList<SearchableItem> &items) { done(entities(items)); });
}

void SpotlightIndexer::isIndexedNoteLater(const QUrl &fileURL, std::function<void(bool)> done) const
{
    m_index->itemLater(fileURL.toLocalFile(),
                       [done = std::move(done)](const std::optional<SearchableItem> &item) { done(isNote(item)); });
}

} // namespace quillane
