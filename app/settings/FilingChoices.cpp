#include "app/settings/FilingChoices.h"

#include "Vellumcraft/JsonCoding.h"
#include "app/settings/IndustryProfile.h"

#include "Vellumcraft/TextUtils.h"

namespace quillane {

const QList<OutputFormat> &OutputFormat::allCases()
{
    static const QList<OutputFormat> cases{pdf, markdown, both};
    return cases;
}

QString OutputFormat::storedValue() const
{
    switch (m_value) {
    case pdf: return QStringLiteral("pdf");
    case markdown: return QStringLiteral("markdown");
    case both: return QStringLiteral("both");
    }
    return {};
}

std::optional<OutputFormat> OutputFormat::fromStoredValue(QStringView stored)
{
    return json::caseWithStoredValue<OutputFormat>(stored);
}

const QList<SubfolderMode> &SubfolderMode::allCases()
{
    static const QList<SubfolderMode> cases{searchSubfolders, saveToRoot};
    return cases;
}

QString SubfolderMode::storedValue() const
{
    switch (m_value) {
    case searchSubfolders: return QStringLiteral("searchSubfolders");
    case saveToRoot: return QStringLiteral("saveToRoot");
    }
    return {};
}

std::optional<SubfolderMode> SubfolderMode::fromStoredValue(QStringView stored)
{
    return json::caseWithStoredValue<SubfolderMode>(stored);
}

const QList<FolderDetectionMethod> &FolderDetectionMethod::allCases()
{
    static const QList<FolderDetectionMethod> cases{numericPrefix, anyParseable, manual};
    return cases;
}

QString FolderDetectionMethod::storedValue() const
{
    switch (m_value) {
    case numericPrefix: return QStringLiteral("numericPrefix");
    case anyParseable: return QStringLiteral("anyParseable");
    case manual: return QStringLiteral("manual");
    }
    return {};
}

std::optional<FolderDetectionMethod> FolderDetectionMethod::fromStoredValue(QStringView stored)
{
    return json::caseWithStoredValue<FolderDetectionMethod>(stored);
}

QString FolderDetectionMethod::explanation(const IndustryProfile &profile) const
{
    if (m_value == manual)
        return QStringLiteral("Notes are filed in the folder you start from; parent folders aren't searched.");
    QString example = profile.parsingPattern.exampleInput;
    if (m_value == numericPrefix) {
        // Only an example that this method would find is any help.
        const QString first = text::graphemePrefix(example, 1);
        if (!text::isAsciiDigitCharacter(first))
            example = IndustryProfile::legal().parsingPattern.exampleInput;
    }
    return QStringLiteral("For example \u201C") + example
        + QStringLiteral("\u201D. Starting a note inside it, or in one of its subfolders, finds it.");
}

} // namespace quillane
