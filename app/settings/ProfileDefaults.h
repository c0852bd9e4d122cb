#pragma once

#include "app/settings/FilingChoices.h"
#include "app/settings/ParsingPattern.h"

#include <QStringList>

namespace quillane {

// The filing settings an industry profile starts with, by its folder-name pattern.
class ProfileDefaults
{
public:
    ProfileDefaults() = delete;

    static FolderDetectionMethod folderDetectionMethod(ParsingPattern::PatternType pattern);
    static SubfolderMode subfolderMode(ParsingPattern::PatternType pattern);
    static QStringList subfolderNames(ParsingPattern::PatternType pattern);
};

} // namespace quillane
