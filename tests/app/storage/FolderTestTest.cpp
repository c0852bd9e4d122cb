/*
 * Checks the headline, detail and field rows produced for a folder name, or for a folder already
 * chosen. The first test runs a table of names and settings through testName, the second calls
 * makeFields alone, and the third gives testFolder a ready MatterContext and checks what it says
 * about it and about where notes go. Expected texts are spelled out in full, so a change of
 * wording in the tested code has to be made here too. No folder is created on disk.
 */
#include "app/storage/FolderTest.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

using Config = MatterContextResolver::Configuration;
using Method = FolderDetectionMethod;
using Pattern = ParsingPattern::PatternType;

// The order is number, client, type, the same as the values makeFields takes. Every name case gets
// these labels whatever its profile, so "patient number" in the medical case can't come from them.
const FolderTest::Labels legalLabels{QStringLiteral("Matter No."), QStringLiteral("Client"),
                                     QStringLiteral("Matter Type")};
const QString legalExample = QStringLiteral("013456 - SMITH John - Estate of");
// Expected when a name passes the leading number check, or that check doesn't apply, and the name
// still doesn't fit the pattern.
const QString legalPatternDetail = QStringLiteral(
    "Quillane expects \u201CMatter Number - Client Name - Matter Type\u201D, for example \u201C013456 - SMITH John - Estate of\u201D.");

// The defaults are the legal pattern with parsing on, so a case spells out just what it changes.
Config config(Method method, Pattern pattern = Pattern::legal, bool parsing = true)
{
    Config c;
    c.folderDetectionMethod = method;
    c.parsingPatternType = pattern;
    c.enableMatterParsing = parsing;
    return c;
}

TEST(FolderTest, NamesAreReadOrRefusedWithAReason)
{
    struct Case
    {
        const char *name;
        QString folderName;
        Config configuration;
        const IndustryProfile &profile;
        FolderTest::Result expected;
    };
    // Shared by the three cases that succeed, so the detection method must make no difference to a
    // name that reads. Success comes with no detail at all, not an empty one.
    const FolderTest::Result recognisedLegal{true,
                                             QStringLiteral("Recognised as a matter folder."),
                                             std::nullopt,
                                             {{QStringLiteral("Matter No."), QStringLiteral("013456")},
                                              {QStringLiteral("Client"), QStringLiteral("SMITH John")},
                                              {QStringLiteral("Matter Type"), QStringLiteral("Estate of")}}};
    // The rows also fix which answer wins when several could apply. Blanks are reported before the
    // Simple profile's refusal, and Simple or parsing turned off refuses even legalExample, which
    // reads otherwise. Under numericPrefix, "Smith - Conveyancing" stops at the missing number,
    // while "12 x" starts with a digit and so gets the pattern text. The digits U+0661 to U+0664
    // don't count as a leading number. "Templates" gets the pattern text because anyParseable and
    // manual ask for no number first.
    const QList<Case> cases = {
        {"blanks only",
         QStringLiteral(" \t "),
         config(Method::numericPrefix),
         IndustryProfile::legal(),
         {false, QStringLiteral("There's no folder name to test."), std::nullopt, {}}},
        {"blanks only, simple",
         QStringLiteral("  "),
         config(Method::numericPrefix, Pattern::simple),
         IndustryProfile::simple(),
         {false, QStringLiteral("There's no folder name to test."), std::nullopt, {}}},
        {"simple pattern with parsing on",
         legalExample,
         config(Method::numericPrefix, Pattern::simple),
         IndustryProfile::simple(),
         {false,
          QStringLiteral("The Simple profile doesn't read folder names."),
          QStringLiteral("Notes are saved in the folder you choose and named after it."),
          {}}},
        {"parsing off",
         legalExample,
         config(Method::numericPrefix, Pattern::legal, false),
         IndustryProfile::legal(),
         {false,
          QStringLiteral("Reading details from folder names is turned off."),
          QStringLiteral("Notes are named after the folder. Turn on \u201CRead details from folder names\u201D to fill "
                         "in the Matter No. and Client."),
          {}}},
        {"recognised, trimmed", QStringLiteral("  013456 - SMITH John - Estate of\t"), config(Method::numericPrefix),
         IndustryProfile::legal(), recognisedLegal},
        {"recognised, any parseable", legalExample, config(Method::anyParseable), IndustryProfile::legal(),
         recognisedLegal},
        {"recognised, manual", legalExample, config(Method::manual), IndustryProfile::legal(), recognisedLegal},
        {"no leading number",
         QStringLiteral("Smith - Conveyancing"),
         config(Method::numericPrefix),
         IndustryProfile::legal(),
         {false,
          QStringLiteral("\u201CSmith - Conveyancing\u201D doesn't start with a matter number."),
          QStringLiteral("With \u201CName starts with a number\u201D, matter folders are named like \u201C013456 - "
                         "SMITH John - Estate of\u201D."),
          {}}},
        {"leading digit but not a matter",
         QStringLiteral("12 x"),
         config(Method::numericPrefix),
         IndustryProfile::legal(),
         {false, QStringLiteral("\u201C12 x\u201D doesn't look like a matter folder."), legalPatternDetail, {}}},
        {"a non-ASCII digit gets the number texts",
         QStringLiteral("\u0661\u0662\u0663\u0664 - SMITH"),
         config(Method::numericPrefix),
         IndustryProfile::legal(),
         {false,
          QStringLiteral("\u201C\u0661\u0662\u0663\u0664 - SMITH\u201D doesn't start with a matter number."),
          QStringLiteral("With \u201CName starts with a number\u201D, matter folders are named like \u201C013456 - "
                         "SMITH John - Estate of\u201D."),
          {}}},
        {"any parseable never gives the number texts",
         QStringLiteral("Templates"),
         config(Method::anyParseable),
         IndustryProfile::legal(),
         {false, QStringLiteral("\u201CTemplates\u201D doesn't look like a matter folder."), legalPatternDetail, {}}},
        {"manual refuses with the pattern texts",
         QStringLiteral("Templates"),
         config(Method::manual),
         IndustryProfile::legal(),
         {false, QStringLiteral("\u201CTemplates\u201D doesn't look like a matter folder."), legalPatternDetail, {}}},
        {"example without a leading digit falls back to Legal's",
         QStringLiteral("DOE Jane"),
         config(Method::numericPrefix, Pattern::medical),
         IndustryProfile::medical(),
         {false,
          QStringLiteral("\u201CDOE Jane\u201D doesn't start with a patient number."),
          QStringLiteral("With \u201CName starts with a number\u201D, patient folders are named like \u201C013456 - "
                         "SMITH John - Estate of\u201D."),
          {}}},
    };
    for (const Case &c : cases) {
        // Every row fails on the same source lines, so this name is what tells them apart.
        SCOPED_TRACE(c.name);
        const FolderTest::Result r = FolderTest::testName(c.folderName, c.configuration, c.profile, legalLabels);
        EXPECT_EQ(r.isParsed, c.expected.isParsed);
        EXPECT_EQ(r.headline, c.expected.headline);
        EXPECT_EQ(r.detail, c.expected.detail);
        EXPECT_EQ(r.fields, c.expected.fields);
    }
}

TEST(FolderTest, FieldsSkipMissingValuesAndNameUnlabelledOnesDetail)
{
    // The number has a value but a null label, so it is kept under "Detail". The client is a null
    // string and the type has no value; both count as missing, which leaves one row out of three.
    const auto fields = FolderTest::makeFields({QString(), QStringLiteral("Client"), QStringLiteral("Type")},
                                               QStringLiteral("013456"), QString(), std::nullopt);
    // Stops the test on a wrong size, because first() must not be called on an empty list.
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields.first(), (FolderTest::Field{QStringLiteral("Detail"), QStringLiteral("013456")}));
    // A gap in the middle drops its own row without shifting the labels: "T" stays under Matter
    // Type. The blanks in " 1 " survive, so makeFields doesn't trim.
    EXPECT_EQ(FolderTest::makeFields(legalLabels, QStringLiteral(" 1 "), std::nullopt, QStringLiteral("T")),
              (QList<FolderTest::Field>{{QStringLiteral("Matter No."), QStringLiteral(" 1 ")},
                                        {QStringLiteral("Matter Type"), QStringLiteral("T")}}));
}

TEST(FolderTest, ChosenFolderIsExplainedWithWhereNotesGo)
{
    const QUrl matter = QUrl::fromLocalFile(QStringLiteral("/m/013456 - SMITH John - Estate of"));
    const QUrl correspondence = QUrl::fromLocalFile(
        QStringLiteral("/m/013456 - SMITH John - Estate of/Correspondence"));
    // The details are handed over, not left to be read from the path. The same matter folder
    // without them, in the third case below, is not recognised.
    const MatterContext withDetails(matter, correspondence, QStringLiteral("013456"), QStringLiteral("SMITH John"),
                                    QStringLiteral("Estate of"));
    // Passed in as finished text and expected word for word in each detail, even for the
    // Conveyancing folder it doesn't describe, so testFolder must not work out the location
    // itself.
    const QString where = QStringLiteral("SMITH John \u2013 Estate of \u203A Correspondence");
    const Config legal = config(Method::numericPrefix);

    struct Case
    {
        const char *name;
        MatterContext context;
        QUrl chosen;
        FolderTest::Result expected;
    };
    const QList<FolderTest::Field> rows{{QStringLiteral("Matter No."), QStringLiteral("013456")},
                                        {QStringLiteral("Client"), QStringLiteral("SMITH John")},
                                        {QStringLiteral("Matter Type"), QStringLiteral("Estate of")}};
    const QUrl plain = QUrl::fromLocalFile(QStringLiteral("/m/Smith - Conveyancing"));
    // The first two rows differ in the chosen folder: Correspondence adds the sentence naming the
    // matter folder above it, while the matter folder itself doesn't, even with a trailing slash
    // that the context's URL lacks. The last two carry no details and expect no rows. A name that
    // would read gets "isn't recognised" and just the location; a refused name gets the same texts
    // as in testName, with the location appended to the detail.
    const QList<Case> cases = {
        {"subfolder of a matter",
         withDetails,
         correspondence,
         {true, QStringLiteral("Recognised as a matter folder."),
          QStringLiteral("Found in \u201C013456 - SMITH John - Estate of\u201D, above the folder you chose. Notes are "
                         "saved in ")
              + where + QStringLiteral("."),
          rows}},
        {"the matter folder itself",
         withDetails,
         QUrl::fromLocalFile(QStringLiteral("/m/013456 - SMITH John - Estate of/")),
         {true, QStringLiteral("Recognised as a matter folder."),
          QStringLiteral("Notes are saved in ") + where + QStringLiteral("."), rows}},
        {"no details, yet the name reads",
         MatterContext(matter, matter),
         matter,
         {false,
          QStringLiteral("\u201C013456 - SMITH John - Estate of\u201D isn't recognised as a matter folder."),
          QStringLiteral("Notes are saved in ") + where + QStringLiteral("."),
          {}}},
        {"no details, name refused",
         MatterContext(plain, plain),
         plain,
         {false,
          QStringLiteral("\u201CSmith - Conveyancing\u201D doesn't start with a matter number."),
          QStringLiteral(
              "With \u201CName starts with a number\u201D, matter folders are named like \u201C013456 - SMITH "
              "John - Estate of\u201D. Notes are saved in ")
              + where + QStringLiteral("."),
          {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FolderTest::testFolder(c.context, c.chosen, legal, IndustryProfile::legal(), legalLabels, where),
                  c.expected);
    }
}

} // namespace
