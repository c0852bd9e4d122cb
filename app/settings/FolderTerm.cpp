/*
 * Maps a parsing pattern's type to the translated word for its folders, through two parallel
 * switches that must gain a case together when a pattern type is added.
 */
#include "app/settings/FolderTerm.h"

namespace quillane {

QString FolderTerm::singular(ParsingPattern::PatternType patternType)
{
    switch (patternType) {
    case ParsingPattern::PatternType::legal:
        return tr("Matter");
    case ParsingPattern::PatternType::medical:
        return tr("Patient");
    case ParsingPattern::PatternType::realEstate:
        return tr("Property");
    case ParsingPattern::PatternType::accounting:
        return tr("Client");
    case ParsingPattern::PatternType::generic:
        return tr("Project");
    case ParsingPattern::PatternType::simple:
        return tr("Folder");
    }
    // Reached only by a value outside the cases above, which then reads like simple.
    return tr("Folder");
}

QString FolderTerm::plural(ParsingPattern::PatternType patternType)
{
    // Plurals are whole words of their own, not the singular plus a letter: realEstate goes from
    // Property to Properties, and other languages vary more.
    switch (patternType) {
    case ParsingPattern::PatternType::legal:
        return tr("Matters");
    case ParsingPattern::PatternType::medical:
        return tr("Patients");
    case ParsingPattern::PatternType::realEstate:
        return tr("Properties");
    case ParsingPattern::PatternType::accounting:
        return tr("Clients");
    case ParsingPattern::PatternType::generic:
        return tr("Projects");
    case ParsingPattern::PatternType::simple:
        return tr("Folders");
    }
    return tr("Folders");
}

} // namespace quillane
