#pragma once

#include "app/settings/ParsingPattern.h"
#include "app/storage/MatterSearchResult.h"
#include "app/storage/RecentNote.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quillane {

// One client matter as scripts and the search index see it: a folder, with what its name says.
struct MatterEntity
{
    QString id; // the folder's standardised path
    std::optional<QString> matterNumber;
    std::optional<QString> clientName;
    std::optional<QString> matterType;
    QUrl folderURL;

    static MatterEntity make(const MatterSearchResult &result);
    // The matter of a saved note: its matter folder, with what that folder's name says. A record of
    // an earlier version names its matter folder only once given it (`RecentNote::withMatterFolder`).
    static MatterEntity make(const RecentNote &note, ParsingPattern::PatternType pattern);
    // A folder with what its name says under the pattern.
    static MatterEntity make(const QUrl &folder, ParsingPattern::PatternType pattern);

    // "013456 – SMITH John – Estate of"; the folder's name when nothing is left.
    QString title() const;
    // The name of the folder that holds the matter folder.
    QString subtitle() const;
    // Matter number, client, matter type and folder name, leaving out the absent ones.
    QStringList keywords() const;

    QJsonObject toJson() const;

    bool operator==(const MatterEntity &) const = default;
};

} // namespace quillane
