#pragma once

#include "app/settings/ParsingPattern.h"

#include <QCoreApplication>
#include <QString>

namespace quillane {

// The word the active profile uses for a matter folder ("Matter", "Patient", "Property", "Client",
// "Project", "Folder"), so windows speak the user's own vocabulary.
class FolderTerm
{
    Q_DECLARE_TR_FUNCTIONS(FolderTerm)

public:
    FolderTerm() = delete;
    static QString singular(ParsingPattern::PatternType patternType);
    static QString plural(ParsingPattern::PatternType patternType);
};

} // namespace quillane
