#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quillane {

// The system's view of one saved note, identified by the note file's path. The search index ties
// one to each indexed note; the desktop integration exposes them to scripts.
struct FileNoteEntity
{
    // The stored fields of the matter a note belongs to, as the intents' matter entity keeps them.
    struct Matter
    {
        QString id; // standardised path of the matter folder
        std::optional<QString> matterNumber;
        std::optional<QString> clientName;
        std::optional<QString> matterType;
        QUrl folderURL;
    };

    QString id; // the note file's path
    QString title;
    QString noteType; // the note type's name
    QDateTime date;   // when the note was made
    std::optional<Matter> matter;
    QUrl fileURL;
    QString bodyText; // the Markdown body, for full-text search; not shown as a property
};

} // namespace quillane
