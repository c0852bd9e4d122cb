/*
 * Turns a folder name, or a folder already resolved into a context, into a headline, an optional
 * detail and rows of labelled values to show. A bare name passes a chain of early refusals, is
 * then parsed, and is finally judged by the configured detection method. The folder test trusts
 * the details already in the context and runs the name test only to learn why there are none. Both
 * build their rows with the same helper, and nothing is kept between calls.
 */
#include "app/storage/FolderTest.h"

#include "Vellumcraft/TextUtils.h"
#include "app/settings/FolderTerm.h"
#include "app/settings/MatterMetadataParser.h"
#include "platform/core/FileSystem.h"

namespace quillane {

namespace {

bool startsWithAsciiDigit(const QString &s)
{
    return text::isAsciiDigitCharacter(text::graphemePrefix(s, 1));
}

QString recognisedHeadline(const QString &term)
{
    return FolderTest::tr("Recognised as a %1 folder.").arg(term);
}

FolderTest::Result refused(QString headline, QString detail)
{
    return FolderTest::Result{false, std::move(headline), std::move(detail), {}};
}

} // namespace

// Lower case because the term lands in the middle of sentences such as "Recognised as a %1
// folder."
QString FolderTest::folderTerm(ParsingPattern::PatternType patternType)
{
    return FolderTerm::singular(patternType).toLower();
}

// The wording comes from `profile` but the parsing follows `configuration`, so both must carry the
// same pattern type, or a refusal would describe a pattern that was not applied.
FolderTest::Result FolderTest::testName(const QString &rawName,
                                        const MatterContextResolver::Configuration &configuration,
                                        const IndustryProfile &profile, const Labels &labels)
{
    const QString name = text::trimmedBlanksAndTabs(rawName);
    const QString term = folderTerm(profile.parsingPattern.patternType);

    if (name.isEmpty())
        return Result{false, tr("There's no folder name to test."), std::nullopt, {}};
    // Tested before the parsing switch, so a simple configuration with parsing off gets this
    // reason and not the advice to turn parsing on.
    if (configuration.parsingPatternType == ParsingPattern::PatternType::simple)
        return refused(tr("The Simple profile doesn't read folder names."),
                       tr("Notes are saved in the folder you choose and named after it."));
    if (!configuration.enableMatterParsing)
        return refused(tr("Reading details from folder names is turned off."),
                       tr("Notes are named after the folder. Turn on \u201CRead details from folder names\u201D to "
                          "fill in the %1 and %2.")
                           .arg(labels.reference, labels.name));

    const auto parsed = MatterMetadataParser::parse(name, configuration.parsingPatternType);
    const bool recognised = MatterMetadataParser::isRecognised(parsed.matterNumber, parsed.clientName,
                                                               configuration.parsingPatternType);

    const auto patternTexts = [&] {
        // Both values go into one arg() call: chained calls would also replace a "%2" that the
        // folder name itself contains.
        return refused(tr("\u201C%1\u201D doesn't look like a %2 folder.").arg(name, term),
                       tr("Quillane expects \u201C%1\u201D, for example \u201C%2\u201D.")
                           .arg(profile.parsingPattern.description, profile.parsingPattern.exampleInput));
    };
    const auto success = [&] {
        return Result{true, recognisedHeadline(term), std::nullopt,
                      makeFields(labels, parsed.matterNumber, parsed.clientName, parsed.matterType)};
    };

    const FolderDetectionMethod method = configuration.folderDetectionMethod;
    // Here the pattern alone decides; the other methods also need the resolver to accept the name.
    if (method == FolderDetectionMethod::manual)
        return recognised ? success() : patternTexts();

    if (recognised && MatterContextResolver(configuration).isMatterFolder(name))
        return success();
    // What gets past this line has a method other than manual or anyParseable and a name without a
    // leading digit. "12" stops here if refused, since saying it doesn't start with a number would
    // be untrue; "Smith" goes on.
    if (method == FolderDetectionMethod::anyParseable || startsWithAsciiDigit(name))
        return patternTexts();

    // The example has to illustrate the leading number, so a profile whose own example starts
    // otherwise borrows the legal one.
    const QString example = startsWithAsciiDigit(profile.parsingPattern.exampleInput)
                                ? profile.parsingPattern.exampleInput
                                : IndustryProfile::legal().parsingPattern.exampleInput;
    return refused(
        tr("\u201C%1\u201D doesn't start with a %2 number.").arg(name, term),
        tr("With \u201CName starts with a number\u201D, %1 folders are named like \u201C%2\u201D.").arg(term, example));
}

FolderTest::Result FolderTest::testFolder(const MatterContext &context, const QUrl &chosenFolder,
                                          const MatterContextResolver::Configuration &configuration,
                                          const IndustryProfile &profile, const Labels &labels,
                                          const QString &saveLocationText)
{
    const QString saveText = tr("Notes are saved in %1.").arg(saveLocationText);
    const QString term = folderTerm(profile.parsingPattern.patternType);
    const QString matterFolderName = context.matterFolderName();
    const bool chosenIsMatterFolder = standardizedPath(context.matterRootURL) == standardizedPath(chosenFolder);

    // One present detail is enough, even an empty string, which makeFields then drops; a
    // recognised result can therefore have no rows.
    if (context.matterNumber || context.clientName || context.matterType) {
        const QString detail =
            chosenIsMatterFolder
                ? saveText
                : tr("Found in \u201C%1\u201D, above the folder you chose. %2").arg(matterFolderName, saveText);
        return Result{true, recognisedHeadline(term), detail,
                      makeFields(labels, context.matterNumber, context.clientName, context.matterType)};
    }

    const Result nameTest = testName(matterFolderName, configuration, profile, labels);
    // The name passes on its own although the context holds no details, so the name test's success
    // headline would contradict the context; a plain refusal replaces it.
    if (nameTest.isParsed)
        return refused(tr("\u201C%1\u201D isn't recognised as a %2 folder.").arg(matterFolderName, term), saveText);
    // An empty folder name is refused without a detail, and the save location then stands alone.
    return refused(nameTest.headline, nameTest.detail ? *nameTest.detail + QLatin1Char(' ') + saveText : saveText);
}

QList<FolderTest::Field> FolderTest::makeFields(const Labels &labels, const std::optional<QString> &matterNumber,
                                                const std::optional<QString> &clientName,
                                                const std::optional<QString> &matterType)
{
    QList<Field> fields;
    const auto add = [&](const QString &label, const std::optional<QString> &value) {
        // Only a truly empty value is dropped; one made of blanks still gets a row.
        if (value && !value->isEmpty())
            fields.append({label.isEmpty() ? tr("Detail") : label, *value});
    };
    add(labels.reference, matterNumber);
    add(labels.name, clientName);
    add(labels.category, matterType);
    return fields;
}

} // namespace quillane
