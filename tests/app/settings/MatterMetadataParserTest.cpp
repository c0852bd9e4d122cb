/*
 * Pins how a folder name is split into number, client and type under each pattern, and which
 * outcomes count as recognised. A table drives parse and passes the parts it returns on to
 * isRecognised, and the last test calls the splitting and number steps directly. The built-in
 * profiles' examples and a set of random strings go through parse as well, the first to keep those
 * examples true, the second to show that odd input still gives a result. An absent part is
 * nullopt, which the tests keep distinct from an empty string.
 */
#include "app/settings/MatterMetadataParser.h"
#include "app/settings/IndustryProfile.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace quillane;
using PT = ParsingPattern::PatternType;
using Parsed = MatterMetadataParser::ParseResult;

namespace {

// Lets a nullptr in the tables stand for an absent part. The text is decoded as UTF-8 because the
// names hold characters outside ASCII.
std::optional<QString> t(const char *s)
{
    if (!s)
        return std::nullopt;
    return QString::fromUtf8(s);
}

TEST(FolderNameParser, ReadsFolderNamesByPattern)
{
    struct Case
    {
        PT pattern;
        const char *name;
        const char *number;
        const char *client;
        const char *type;
        // Cannot be told from the parts alone: the simple pattern reads none of them and still
        // counts as recognised.
        bool recognised;
    };
    // The second part is the client even when the first gives no number, so SMITH John - Estate
    // has the client Estate. A legal number needs at least three leading ASCII digits: 0123abc
    // gives 0123, while 12 gives nothing. Whatever follows the second separator stays together as
    // the type, as in Estate of - Probate, but the medical pattern reports no type and Cardiology
    // is dropped.
    const Case cases[] = {
        {PT::legal, "013456 - SMITH John - Estate of", "013456", "SMITH John", "Estate of", true},
        // En dashes, and no-break spaces around a hyphen, read as the separator.
        {PT::legal, "013456 \u2013 SMITH John \u2013 Estate of", "013456", "SMITH John", "Estate of", true},
        {PT::legal, "013456\u00A0-\u00A0SMITH John\u202F\u2014 Estate of", "013456", "SMITH John", "Estate of", true},
        {PT::legal, "013456 - SMITH John - Estate of - Probate", "013456", "SMITH John", "Estate of - Probate", true},
        {PT::legal, "0123abc - Jones", "0123", "Jones", nullptr, true},
        {PT::legal, "12 - Jones", nullptr, "Jones", nullptr, true},
        {PT::legal, "013456", "013456", nullptr, nullptr, true},
        {PT::legal, "SMITH John - Estate", nullptr, "Estate", nullptr, true},
        {PT::legal, "Correspondence", nullptr, nullptr, nullptr, false},
        {PT::legal, " - Smith", nullptr, nullptr, nullptr, false},
        {PT::legal, "\u0660\u0661\u0662\u0663 - Jones", nullptr, "Jones", nullptr, true}, // Arabic-Indic digits
        {PT::legal, "\uFF10\uFF11\uFF12\uFF13", nullptr, nullptr, nullptr, false},        // full-width digits
        // A dash carrying a combining mark is another character, not a separator.
        {PT::legal, "013456 \u2013\u0301 Jones", "013456", nullptr, nullptr, true},
        {PT::legal, "  013456   -   SMITH John  ", "013456", "SMITH John", nullptr, true},
        // A digit carrying a combining mark is another character: it ends the number, or is no digit.
        {PT::legal, "0123\u0301456 - Jones", "012", "Jones", nullptr, true},
        {PT::generic, "REF-1\u0301 - Alpha", nullptr, "Alpha", nullptr, true},
        {PT::legal, "013\r\n456 - Jones", "013", "Jones", nullptr, true},
        {PT::legal, "M\u00FCller 2024 - Jones", nullptr, "Jones", nullptr, true},
        {PT::medical, "\u00C9T\u00C92024 - Dupont", "\u00C9T\u00C92024", "Dupont", nullptr, true},
        {PT::medical, "PAT-2024-001 - DOE Jane - Cardiology", "PAT-2024-001", "DOE Jane", nullptr, true},
        {PT::generic, "Project Alpha - Planning", nullptr, "Planning", nullptr, true},
        {PT::generic, "REF-001", "REF-001", nullptr, nullptr, true},
        {PT::generic, "Matter-123", "Matter-123", nullptr, nullptr, true},
        {PT::realEstate, "2024-0123 - 123 Main St - Purchase", "2024-0123", "123 Main St", "Purchase", true},
        {PT::accounting, "C-2024-456 - Acme Corp - Tax Return", "C-2024-456", "Acme Corp", "Tax Return", true},
        {PT::simple, "013456 - SMITH John", nullptr, nullptr, nullptr, true},
        {PT::legal, "", nullptr, nullptr, nullptr, false},
        {PT::generic, "   \t ", nullptr, nullptr, nullptr, false},
        {PT::legal, " - - - ", nullptr, nullptr, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.pattern.storedValue().toStdString());
        const Parsed r = MatterMetadataParser::parse(QString::fromUtf8(c.name), c.pattern);
        EXPECT_EQ(r.matterNumber, t(c.number));
        EXPECT_EQ(r.clientName, t(c.client));
        EXPECT_EQ(r.matterType, t(c.type));
        EXPECT_EQ(MatterMetadataParser::isRecognised(r.matterNumber, r.clientName, c.pattern), c.recognised);
    }
}

// Calls isRecognised directly, because parse would cut such numbers short or leave them out and
// these values would not get this far.
TEST(FolderNameParser, LegalMatterNumberMustBeAsciiDigits)
{
    const std::optional<QString> none;
    EXPECT_FALSE(MatterMetadataParser::isRecognised(QStringLiteral("12a4"), none, PT::legal));
    EXPECT_TRUE(MatterMetadataParser::isRecognised(QStringLiteral("12a4"), none, PT::generic));
    // A regular expression whose end anchor tolerates a final newline would let this one through.
    EXPECT_FALSE(MatterMetadataParser::isRecognised(QStringLiteral("123\n"), none, PT::legal));
    EXPECT_FALSE(MatterMetadataParser::isRecognised(QStringLiteral("123\u0301"), none, PT::legal));
    EXPECT_FALSE(MatterMetadataParser::isRecognised(QStringLiteral("\u0663\u0664\u0665"), none, PT::legal));
    // A number that is present but empty passes, whereas the table above shows that a legal name
    // with neither number nor client does not. Turning nullopt into an empty string on the way
    // here would therefore change the verdict.
    EXPECT_TRUE(MatterMetadataParser::isRecognised(QString(), none, PT::legal));
    EXPECT_FALSE(MatterMetadataParser::isRecognised(none, none, PT::generic));
    EXPECT_TRUE(MatterMetadataParser::isRecognised(none, none, PT::simple));
}

// Ties each profile's example text to the parser: a change to a parsing rule or to an example has
// to keep the two in step.
TEST(FolderNameParser, EveryProfileReadsItsOwnExample)
{
    for (const IndustryProfile &p : IndustryProfile::builtIns()) {
        SCOPED_TRACE(p.name.toStdString());
        const Parsed r = MatterMetadataParser::parse(p.parsingPattern.exampleInput, p.parsingPattern.patternType);
        const ParseExample &e = p.parsingPattern.exampleOutput;
        EXPECT_EQ(r.matterNumber, e.referenceNumber);
        EXPECT_EQ(r.clientName, e.primaryName);
        EXPECT_EQ(r.matterType, e.category);
    }
}

// Any folder name gives a result: long names, lone surrogates, separators only, digits only.
TEST(FolderNameParser, NeverFailsOnOddNames)
{
    // The long names sit at the 255-byte limit common to Linux file systems: an en dash takes
    // three bytes in UTF-8, so 85 of them make 255, and 127 two-byte letters make 254.
    QStringList names{
        QString(255, QLatin1Char('9')),
        QString(85, QChar(0x2013)),
        QStringLiteral(" - ").repeated(85),
        QString(QChar(0xD800)) + QStringLiteral("123 - x"),
        QStringLiteral("\U0001F600\u0301\u200D - \U0001F468\u200D\U0001F469 - "),
        QString(QChar(u'\0')) + QStringLiteral("012 - a"),
        QStringLiteral("\u00E9").repeated(127),
    };
    // The global generator is seeded anew for each run, so the strings differ every time and the
    // checks below can only be rules that hold for any name.
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < 200; ++i) {
        QString s;
        // The upper bound is exclusive, so lengths run from 1 to 39.
        const int len = rng->bounded(1, 40);
        for (int j = 0; j < len; ++j) {
            // Holds both halves of a surrogate pair as separate entries, so strings with a lone
            // half or with the halves reversed turn up, as do combining marks after digits, blanks
            // and dashes.
            const char16_t pool[] = {u'0',   u'7',   u' ',   u'-',   u'\t', 0x2013,
                                     0x00A0, 0x0301, 0xD83D, 0xDE00, u'a',  0x0663};
            s.append(QChar(pool[rng->bounded(int(std::size(pool)))]));
        }
        names.append(s);
    }
    for (const QString &name : names) {
        for (PT pattern : PT::allCases()) {
            const Parsed r = MatterMetadataParser::parse(name, pattern);
            // The verdict is of no interest here, only that the call returns for whatever parse
            // produced.
            MatterMetadataParser::isRecognised(r.matterNumber, r.clientName, pattern);
            if (r.matterNumber) {
                EXPECT_FALSE(r.matterNumber->isEmpty());
            }
        }
    }
    // Relies on the 255 nines staying first in the list. They come back whole because the number
    // is kept as text, with no integer to overflow and no upper limit on its length.
    const Parsed digits = MatterMetadataParser::parse(names.first(), PT::legal);
    EXPECT_EQ(digits.matterNumber, names.first());
}

TEST(FolderNameParser, StepsOnTheirOwn)
{
    // Two separators in a row enclose an empty part, which is dropped. The hyphen in c-d has no
    // blanks around it and the last one has none after it, so both stay in the text.
    EXPECT_EQ(MatterMetadataParser::splitComponents(QStringLiteral("a -  - b - c-d -")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c-d -")}));
    // The separator is three characters: a hyphen or a blank carrying a combining mark is another
    // character, so no separator; a mark on the letters around it changes nothing.
    EXPECT_EQ(MatterMetadataParser::splitComponents(QStringLiteral("a -\u0301 b")),
              QStringList{QStringLiteral("a -\u0301 b")});
    EXPECT_EQ(MatterMetadataParser::splitComponents(QStringLiteral("a \u0301- b")),
              QStringList{QStringLiteral("a \u0301- b")});
    EXPECT_EQ(MatterMetadataParser::splitComponents(QStringLiteral("a - \u0301b")),
              QStringList{QStringLiteral("a - \u0301b")});
    EXPECT_EQ(MatterMetadataParser::splitComponents(QStringLiteral("Zo\u0308e - Ren\u00E9e\u0301 - b")),
              (QStringList{QStringLiteral("Zo\u0308e"), QStringLiteral("Ren\u00E9e\u0301"), QStringLiteral("b")}));
    // The marked dash is not turned into a separator, so the whole name is one part and no client
    // is left to read.
    EXPECT_EQ(MatterMetadataParser::parse(QStringLiteral("013456 \u2013\u0301 SMITH John"),
                                          ParsingPattern::PatternType::legal)
                  .clientName,
              std::nullopt);
    // Leading blanks are skipped, but two digits are too few for a number; in the next line three
    // are enough and the x ends them.
    EXPECT_EQ(MatterMetadataParser::leadingMatterNumber(QStringLiteral("  12")), std::nullopt);
    EXPECT_EQ(MatterMetadataParser::leadingMatterNumber(QStringLiteral("\t123x")), QStringLiteral("123"));
    // A reference must contain at least one digit, and the blanks around it are trimmed.
    EXPECT_EQ(MatterMetadataParser::referenceIfHasDigit(QStringLiteral(" Alpha ")), std::nullopt);
    EXPECT_EQ(MatterMetadataParser::referenceIfHasDigit(QStringLiteral(" A1 ")), QStringLiteral("A1"));
}

} // namespace
