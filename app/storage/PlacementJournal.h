#pragma once

#include "app/storage/NoteFilesStamp.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quillane {

// What a save is about to change in its folder, written into its staging folder before anything
// else is: each output with the name it is staged under, the name it goes to and its bytes (by
// their digest and size, which neither a move nor a share that numbers its files afresh changes;
// journals of earlier versions stamped the staged file's identity instead), and the amended note's
// files it replaces as the save found them, by their bytes likewise (by their identity in journals
// of earlier versions). A save that dies
// between two of its moves leaves this behind, and from it the rescue tells which new file already
// stands and which is still staged, and which old file is still the one the save meant to replace,
// so it can finish the save rather than leave one file of a note without the other. It carries a
// digest under the user's own key (JournalKey) of everything else in it, which tells the journals
// this user's Quillane wrote from any planted in a shared folder; journals of earlier versions
// have none.
struct PlacementJournal
{
    // Its name in the staging folder, which no staged output or backup ever takes.
    static inline const QString fileName = QStringLiteral("placement.json");
    // What it is written as before it is whole.
    static inline const QString unfinishedFileName = QStringLiteral("placement.json.part");
    // More than any journal a save writes: names are at most 255 bytes, paths 4096.
    static constexpr qint64 maxBytes = 256 * 1024;

    struct Placement
    {
        QString stagedName; // in the staging folder
        QString finalName;  // in the save folder
        NoteFilesStamp::File file;

        bool operator==(const Placement &) const = default;
    };
    struct Replaced
    {
        QString path;
        NoteFilesStamp::File file;

        bool operator==(const Replaced &) const = default;
    };

    // Each may be left out where a journal is written in place.
    QList<Placement> placements{};
    QList<Replaced> replaced{};
    QByteArray digest{}; // hex; empty when there is none

    QByteArray toJson() const;
    // Nothing for anything but what toJson wrote, a journal cut short by a crash among them. Every
    // name in a placement is a plain name (isPlainName).
    static std::optional<PlacementJournal> fromJson(const QByteArray &data);
    // What the digest is taken of: the journal as toJson writes it without its digest, which reading
    // it back gives again.
    QByteArray signedBytes() const;

    // Whether a name, joined to a folder, names an entry of that very folder: no separator, and
    // neither "." nor "..".
    static bool isPlainName(const QString &name);

    bool operator==(const PlacementJournal &) const = default;
};

} // namespace quillane
