/*
 * Derives a profile's starting filing settings from its pattern type alone, without keeping state.
 * The three answers fit together for `simple`: manual detection, saving to the root and no
 * subfolder names.
 */
#include "app/settings/ProfileDefaults.h"

namespace quillane {

FolderDetectionMethod ProfileDefaults::folderDetectionMethod(ParsingPattern::PatternType pattern)
{
    if (pattern == ParsingPattern::PatternType::legal)
        return FolderDetectionMethod::numericPrefix;
    if (pattern == ParsingPattern::PatternType::simple)
        return FolderDetectionMethod::manual;
    // Medical, real estate, accounting and generic all end here. A pattern type added later would
    // too, and would search subfolders, yet get no names from subfolderNames() until it has a case
    // there.
    return FolderDetectionMethod::anyParseable;
}

SubfolderMode ProfileDefaults::subfolderMode(ParsingPattern::PatternType pattern)
{
    return pattern == ParsingPattern::PatternType::simple ? SubfolderMode::saveToRoot : SubfolderMode::searchSubfolders;
}

QStringList ProfileDefaults::subfolderNames(ParsingPattern::PatternType pattern)
{
    using PT = ParsingPattern::PatternType;
    const QString correspondence = QStringLiteral("Correspondence"), notes = QStringLiteral("Notes"),
                  documents = QStringLiteral("Documents");
    // Each list except the empty one for `simple` includes Correspondence, though not at the same
    // place.
    switch (PT::Value(pattern)) {
    case PT::legal:
        return {correspondence};
    case PT::medical:
        return {QStringLiteral("Records"), notes, correspondence};
    case PT::realEstate:
        return {documents, correspondence, notes};
    case PT::accounting:
        return {QStringLiteral("Working Papers"), correspondence, notes};
    case PT::generic:
        return {notes, documents, correspondence};
    case PT::simple:
        return {};
    }
    return {};
}

} // namespace quillane
