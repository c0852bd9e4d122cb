// Feeds arbitrary bytes to the search index as the file it finds at its path (a damaged or foreign
// database, or no database at all). Whatever the file holds, once the index has opened and checked it
// the index is usable: a note stored then is found again, and nothing crashes, leaks or hangs.
#include "fuzz/FuzzCheck.h"
#include "platform/searchindex/SqliteSearchIndex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace quillane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("quillane"));
    QDir(folder).removeRecursively();
    check(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/search-index.sqlite");
    QFile file(path);
    check(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    SqliteSearchIndex index(path);
    // The first call opens the file; the second waits for the check of its full-text data.
    index.item(QString());
    index.item(QString());
    SearchableItem note;
    note.uniqueIdentifier = QStringLiteral("/m/note.pdf");
    note.domainIdentifier = QStringLiteral("notes");
    note.contentType = QStringLiteral("application/pdf");
    note.title = note.displayName = QStringLiteral("Telephone Attendance");
    note.textContent = note.contentDescription = QStringLiteral("probate estate");
    note.contentURL = QStringLiteral("file:///m/note.pdf");
    std::optional<QString> stored = QStringLiteral("not called");
    index.indexItems({note}, [&stored](const std::optional<QString> &error) { stored = error; });
    const QList<SearchableItem> found = index.search(QStringLiteral("notes"), QStringLiteral("probate"), 5);
    check(!stored && found.size() == 1 && found.first().uniqueIdentifier == note.uniqueIdentifier);
    return 0;
}
