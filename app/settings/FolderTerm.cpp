#include "app/settings/FolderTerm.h"

namespace quillane {

QString FolderTerm::singular(ParsingPattern::PatternType patternType)
{
    switch (patternType) {
    case ParsingPattern::PatternType::legal:
        return QStringLiteral("Matter");
    case ParsingPattern::PatternType::medical:
        return QStringLiteral("Patient");
    case ParsingPattern::PatternType::realEstate:
        return QStringLiteral("Property");
    case ParsingPattern::PatternType::accounting:
        return QStringLiteral("Client");
    case ParsingPattern::PatternType::generic:
        return QStringLiteral("Project");
    case ParsingPattern::PatternType::simple:
        return QStringLiteral("Folder");
    }
    return QStringLiteral("Folder");
}

QString FolderTerm::plural(ParsingPattern::PatternType patternType)
{
    switch (patternType) {
    case ParsingPattern::PatternType::legal:
        return QStringLiteral("Matters");
    case ParsingPattern::PatternType::medical:
        return QStringLiteral("Patients");
    case ParsingPattern::PatternType::realEstate:
        return QStringLiteral("Properties");
    case ParsingPattern::PatternType::accounting:
        return QStringLiteral("Clients");
    case ParsingPattern::PatternType::generic:
        return QStringLiteral("Projects");
    case ParsingPattern::PatternType::simple:
        return QStringLiteral("Folders");
    }
    return QStringLiteral("Folders");
}

} // namespace quillane
