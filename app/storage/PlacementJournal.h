#pragma once

#include "app/storage/NoteFilesStamp.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quillane {

// What a save is about to change in its folder, written into its staging folder before the first
// file moves: each staged file with the name it goes to and what it is on disk (a move leaves that
// as it is), and the amended note's files it replaces as the save found them. A save that dies
// between two of its moves leaves this behind, and from it the rescue tells which new file already
// stands and which is still staged, and which old file is still the one the save meant to replace,
// so it can finish the save rather than leave one file of a note without the other.
struct PlacementJournal
{
    // Its name in the staging folder, which no staged output or backup ever takes.
    static inline const QString fileName = QStringLiteral("placement.json");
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

    QList<Placement> placements;
    QList<Replaced> replaced;

    QByteArray toJson() const;
    // Nothing for anything but what toJson wrote, a journal cut short by a crash among them.
    static std::optional<PlacementJournal> fromJson(const QByteArray &data);

    bool operator==(const PlacementJournal &) const = default;
};

} // namespace quillane
