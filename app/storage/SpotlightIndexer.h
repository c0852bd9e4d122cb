#pragma once

#include "Vellumcraft/FileNoteEntity.h"
#include "app/storage/NoteSaveRoles.h"
#include "app/storage/RecentNote.h"
#include "platform/searchindex/SearchableItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

class SearchIndex;

// Makes every saved note findable in the application's local search index: one item per note
// file, keyed by the file's path, in the domain "com.quillane.filenotes", carrying the note's
// FileNoteEntity. Submissions return at once; the index works on its own thread and failures go
// to the log only.
class SpotlightIndexer final : public NoteSpotlightIndexing
{
public:
    static inline const QString domainIdentifier = QStringLiteral("com.quillane.filenotes");

    // On the SQLite index under $XDG_DATA_HOME/quillane.
    static SpotlightIndexer &shared();
    // That index, which the matters share.
    static std::shared_ptr<SearchIndex> sharedIndex();
    // `refill` runs on the index's thread whenever a damaged or foreign index file was set aside
    // and an empty one begun: what the index held must be submitted again.
    static void onSharedIndexStartedAfresh(std::function<void()> refill);

    explicit SpotlightIndexer(std::shared_ptr<SearchIndex> index);

    void index(const QUrl &fileURL, const QString &noteTypeName, const std::optional<QString> &matterNumber,
               const std::optional<QString> &clientName, const QString &fallbackTitle,
               const std::optional<QString> &noteDescription, const QString &bodyText,
               const std::optional<QString> &authorName, const std::optional<QString> &firmName,
               const QDateTime &createdAt) override;
    void remove(const QUrl &fileURL);
    // Indexes each listed note whose file still exists; nothing is removed first.
    void reindex(const QList<RecentNote> &notes, const std::optional<QString> &authorName,
                 const std::optional<QString> &firmName);
    // Every item of the application, notes and others alike.
    void removeAll();

    // The indexed notes whose title or text hold every word of `text` (the last also as a word
    // start), best match first. Blocks until the index has taken every earlier submission.
    QList<FileNoteEntity> search(const QString &text, int limit = 50) const;
    // Whether the note file at that location is in the index. Blocks like search().
    bool isIndexedNote(const QUrl &fileURL) const;
    // search() and isIndexedNote() without waiting: `done` runs later on the index's thread.
    void searchLater(const QString &text, int limit, std::function<void(const QList<FileNoteEntity> &)> done) const;
    void isIndexedNoteLater(const QUrl &fileURL, std::function<void(bool)> done) const;

    // "Telephone Attendance – 013456 SMITH John"; the trimmed fallback stands in for the matter.
    static QString makeTitle(const QString &noteTypeName, const std::optional<QString> &matterNumber,
                             const std::optional<QString> &clientName, const std::optional<QString> &fallbackTitle);
    // "application/pdf", "text/markdown" (for .md and .markdown) or "text/plain".
    static QString contentType(const QUrl &fileURL);

    // The item that index() submits, built at `now` (public for its tests).
    static SearchableItem makeItem(const QUrl &fileURL, const QString &noteTypeName,
                                   const std::optional<QString> &matterNumber, const std::optional<QString> &clientName,
                                   const QString &fallbackTitle, const std::optional<QString> &noteDescription,
                                   const QString &bodyText, const std::optional<QString> &authorName,
                                   const std::optional<QString> &firmName, const QDateTime &createdAt,
                                   const QDateTime &now);
    // The entity an item carries; nothing when the item has none or it does not read.
    static std::optional<FileNoteEntity> entity(const SearchableItem &item);

private:
    std::shared_ptr<SearchIndex> m_index;
};

} // namespace quillane
