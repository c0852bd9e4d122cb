#pragma once

#include "app/settings/MatterMetadataParser.h"
#include "app/storage/MatterSearchResult.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillane {

// Lists the matter folders under a root folder, reading each name with the active profile's
// pattern, and makes the texts folders are shown under. Holds no state; every call reads the file
// system afresh on the caller's thread, so run it off the main thread.
class MatterFolderSearch
{
public:
    MatterFolderSearch() = delete;

    // The visible folders directly inside `folder` (no files, no links, no names starting with a
    // full stop), sorted by name as a file manager does (locale collation, case ignored, digit
    // runs by value). Empty when the folder can't be listed.
    static QList<QUrl> listSubfolders(const QUrl &folder);

    // What a folder name says under the pattern; nothing for the simple pattern, for names the
    // pattern does not recognise, and for names that give a matter number alone.
    static std::optional<MatterMetadataParser::ParseResult> parseFolderName(const QString &name,
                                                                            ParsingPattern::PatternType patternType);

    // The matter folders under `root`: its subfolders, or, when fewer than half of them are
    // recognised, the recognised folders one level further down. All of them, however many: the
    // callers cut what they show, and a matter late in name order must still be found.
    static QList<MatterSearchResult> search(const QUrl &root, ParsingPattern::PatternType patternType);

    // The one matter folder under the matters folder whose matter number equals `text` (trimmed of
    // white space and line breaks, compared ignoring case); none for a blank text, for no match and
    // for more than one.
    static std::optional<MatterSearchResult> uniqueMatter(const QString &text, const QUrl &mattersFolder,
                                                          ParsingPattern::PatternType patternType);

    // Matter number and client name ("013456 – SMITH John"), else the folder's name.
    static QString matterDisplayName(const QUrl &folder, ParsingPattern::PatternType patternType);
    // The matter's name, or the parent matter's name " › " the folder's name, else the name.
    static QString folderDisplayName(const QUrl &folder, ParsingPattern::PatternType patternType);
};

// The present parts trimmed of blanks and tabs, empty ones dropped, joined with " – "; nothing
// when no part is left.
std::optional<QString> joinedNonEmptyParts(const QList<std::optional<QString>> &parts);

} // namespace quillane
