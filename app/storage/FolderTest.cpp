#include "app/storage/FolderTest.h"

#include "app/settings/MatterMetadataParser.h"
#include "platform/core/FileSystem.h"
#include "Vellumcraft/TextUtils.h"

namespace quillane {

namespace {

const QString openQuote = QStringLiteral("\u201C");
const QString closeQuote = QStringLiteral("\u201D");

bool startsWithAsciiDigit(const QString &s)
{
    return text::isAsciiDigitCharacter(text::graphemePrefix(s, 1));
}

QString recognisedHeadline(const QString &term)
{
    return QStringLiteral("Recognised as a ") + term + QStringLiteral(" folder.");
}

FolderTest::Result refused(QString headline, QString detail)
{
    return FolderTest::Result{false, std::move(headline), std::move(detail), {}};
}

} // namespace

QString FolderTest::folderTerm(ParsingPattern::PatternType patternType)
{
    switch (patternType) {
    case ParsingPattern::PatternType::legal:
        return QStringLiteral("matter");
    case ParsingPattern::PatternType::medical:
        return QStringLiteral("patient");
    case ParsingPattern::PatternType::realEstate:
        return QStringLiteral("property");
    case ParsingPattern::PatternType::accounting:
        return QStringLiteral("client");
    case ParsingPattern::PatternType::generic:
        return QStringLiteral("project");
    case ParsingPattern::PatternType::simple:
        return QStringLiteral("folder");
    }
    return QStringLiteral("folder");
}

FolderTest::Result FolderTest::testName(const QString &rawName,
                                        const MatterContextResolver::Configuration &configuration,
                                        const IndustryProfile &profile, const Labels &labels)
{
    const QString name = text::trimmedBlanksAndTabs(rawName);
    const QString term = folderTerm(profile.parsingPattern.patternType);

    if (name.isEmpty())
        return Result{false, QStringLiteral("There's no folder name to test."), std::nullopt, {}};
    if (configuration.parsingPatternType == ParsingPattern::PatternType::simple)
        return refused(QStringLiteral("The Simple profile doesn't read folder names."),
                       QStringLiteral("Notes are saved in the folder you choose and named after it."));
    if (!configuration.enableMatterParsing)
        return refused(QStringLiteral("Reading details from folder names is turned off."),
                       QStringLiteral("Notes are named after the folder. Turn on ") + openQuote
                           + QStringLiteral("Read details from folder names") + closeQuote
                           + QStringLiteral(" to fill in the ") + labels.reference + QStringLiteral(" and ")
                           + labels.name + QStringLiteral("."));

    const auto parsed = MatterMetadataParser::parse(name, configuration.parsingPatternType);
    const bool recognised = MatterMetadataParser::isRecognised(parsed.matterNumber, parsed.clientName,
                                                               configuration.parsingPatternType);

    const auto patternTexts = [&] {
        return refused(openQuote + name + closeQuote + QStringLiteral(" doesn't look like a ") + term
                           + QStringLiteral(" folder."),
                       QStringLiteral("Quillane expects ") + openQuote + profile.parsingPattern.description + closeQuote
                           + QStringLiteral(", for example ") + openQuote + profile.parsingPattern.exampleInput
                           + closeQuote + QStringLiteral("."));
    };
    const auto success = [&] {
        return Result{true, recognisedHeadline(term), std::nullopt,
                      makeFields(labels, parsed.matterNumber, parsed.clientName, parsed.matterType)};
    };

    const FolderDetectionMethod method = configuration.folderDetectionMethod;
    if (method == FolderDetectionMethod::manual)
        return recognised ? success() : patternTexts();

    if (recognised && MatterContextResolver(configuration).isMatterFolder(name))
        return success();
    if (method == FolderDetectionMethod::anyParseable || startsWithAsciiDigit(name))
        return patternTexts();

    const QString example = startsWithAsciiDigit(profile.parsingPattern.exampleInput)
                                ? profile.parsingPattern.exampleInput
                                : IndustryProfile::legal().parsingPattern.exampleInput;
    return refused(openQuote + name + closeQuote + QStringLiteral(" doesn't start with a ") + term
                       + QStringLiteral(" number."),
                   QStringLiteral("With ") + openQuote + QStringLiteral("Name starts with a number") + closeQuote
                       + QStringLiteral(", ") + term + QStringLiteral(" folders are named like ") + openQuote + example
                       + closeQuote + QStringLiteral("."));
}

FolderTest::Result FolderTest::testFolder(const MatterContext &context, const QUrl &chosenFolder,
                                          const MatterContextResolver::Configuration &configuration,
                                          const IndustryProfile &profile, const Labels &labels,
                                          const QString &saveLocationText)
{
    const QString saveText = QStringLiteral("Notes are saved in ") + saveLocationText + QStringLiteral(".");
    const QString term = folderTerm(profile.parsingPattern.patternType);
    const QString matterFolderName = context.matterFolderName();
    const bool chosenIsMatterFolder = standardizedPath(context.matterRootURL) == standardizedPath(chosenFolder);

    if (context.matterNumber || context.clientName || context.matterType) {
        const QString detail = chosenIsMatterFolder
                                   ? saveText
                                   : QStringLiteral("Found in ") + openQuote + matterFolderName + closeQuote
                                         + QStringLiteral(", above the folder you chose. ") + saveText;
        return Result{true, recognisedHeadline(term), detail,
                      makeFields(labels, context.matterNumber, context.clientName, context.matterType)};
    }

    const Result nameTest = testName(matterFolderName, configuration, profile, labels);
    if (nameTest.isParsed)
        return refused(openQuote + matterFolderName + closeQuote + QStringLiteral(" isn't recognised as a ") + term
                           + QStringLiteral(" folder."),
                       saveText);
    return refused(nameTest.headline, nameTest.detail ? *nameTest.detail + QLatin1Char(' ') + saveText : saveText);
}

QList<FolderTest::Field> FolderTest::makeFields(const Labels &labels, const std::optional<QString> &matterNumber,
                                                const std::optional<QString> &clientName,
                                                const std::optional<QString> &matterType)
{
    QList<Field> fields;
    const auto add = [&](const QString &label, const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            fields.append({label.isEmpty() ? QStringLiteral("Detail") : label, *value});
    };
    add(labels.reference, matterNumber);
    add(labels.name, clientName);
    add(labels.category, matterType);
    return fields;
}

} // namespace quillane
