/*
 * Exercises the text helpers on input where UTF-16 units, code points, UTF-8 bytes and
 * user-perceived characters give different counts. The shared constants at the top are such texts,
 * and several tests reuse them so that counting, cutting, trimming and removing are judged on the
 * same material. A lone surrogate runs through many cases, because a QString can hold one although
 * it is not valid text. The last test covers splitting at white space with a limit and with empty
 * pieces kept or dropped.
 */
#include "Vellumcraft/TextUtils.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {
// One visible character made of 5 code points, which take 8 QChars or 18 UTF-8 bytes.
const QString kFamily = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // man ZWJ woman ZWJ girl
const QString kFlag = QStringLiteral("\U0001F1E6\U0001F1FA");                         // regional indicators A U
const QString kCombined = QStringLiteral("e\u0301");                                  // e + combining acute
// Half of a surrogate pair with no partner. It has no UTF-8 form of its own, so the helpers that
// measure bytes count it as U+FFFD.
const QString kLoneHigh = QString(QChar(0xD800));
} // namespace

TEST(TextUtils, countsUserPerceivedCharacters)
{
    struct Case
    {
        QString text;
        qsizetype count;
    };
    // Regional indicators pair off from the left, so four of them make two flags. CR LF counts as
    // one character, and a lone surrogate counts as one without swallowing the letter after it.
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {kFamily, 1},
        {kFlag + kFlag, 2},
        {kCombined + QStringLiteral("x"), 2},
        {QStringLiteral("\r\n"), 1},
        {kLoneHigh + QStringLiteral("a"), 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text::graphemeCount(c.text), c.count) << c.text.toStdString();

    // The limit counts visible characters: two of them here span nine QChars, eight for the family
    // and one for "a".
    EXPECT_EQ(text::graphemePrefix(kFamily + QStringLiteral("ab"), 2), kFamily + QStringLiteral("a"));
    // The number is how many characters to drop from the front, not how many to keep: dropping the
    // accented e leaves "xy".
    EXPECT_EQ(text::graphemeSuffix(kCombined + QStringLiteral("xy"), 1), QStringLiteral("xy"));
    // A limit beyond the end returns the whole text.
    EXPECT_EQ(text::graphemePrefix(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    EXPECT_EQ(text::graphemes(kCombined + kFlag), (QStringList{kCombined, kFlag}));
}

TEST(TextUtils, trimsTheTwoSetsDifferently)
{
    const QString blanks = QStringLiteral(" \t\u00A0\u3000"); // space, tab, no-break space, ideographic space
    const QString breaks = QStringLiteral("\n\r\u000B\u000C\u0085\u2028\u2029");
    EXPECT_EQ(text::trimmedBlanksAndTabs(blanks + QStringLiteral("a b") + blanks), QStringLiteral("a b"));
    // Line breaks stop the blank-and-tab trim...
    EXPECT_EQ(text::trimmedBlanksAndTabs(QStringLiteral(" \na\n ")), QStringLiteral("\na\n"));
    // ...but not the white-space-and-line-break trim.
    EXPECT_EQ(text::trimmedWhitespaceAndNewlines(breaks + blanks + QStringLiteral("a") + breaks), QStringLiteral("a"));
    EXPECT_TRUE(text::isBlank(breaks + blanks));
    EXPECT_FALSE(text::isBlank(QStringLiteral(" \u200B "))); // zero-width space is a format character, not blank
    // Trimming leaves the lone surrogate as it is and does not replace it with U+FFFD.
    EXPECT_EQ(text::trimmedWhitespaceAndNewlines(kLoneHigh + QStringLiteral(" ")), kLoneHigh);
}

TEST(TextUtils, generalCategoriesAndNumericType)
{
    EXPECT_TRUE(text::isControl(0x07));
    // U+0085 is a control character by category, even though the trim above treats it as a line
    // break. U+2028 and U+2029 below have categories of their own.
    EXPECT_TRUE(text::isControl(0x85));
    EXPECT_TRUE(text::isFormat(0x200D));
    EXPECT_TRUE(text::isFormat(0xFEFF));
    EXPECT_TRUE(text::isSpaceSeparator(0x3000));
    EXPECT_TRUE(text::isLineSeparator(0x2028));
    EXPECT_TRUE(text::isParagraphSeparator(0x2029));
    EXPECT_FALSE(text::isControl(U'a'));

    struct Case
    {
        QString character;
        bool number;
        bool ascii;
    };
    // The first flag follows the Unicode numeric property, so fractions and Roman numerals count.
    // The second holds for a single ASCII digit standing alone, which is why the keycap, a 7 with
    // a combining mark, fails it.
    const Case cases[] = {
        {QStringLiteral("7"), true, true},        {QStringLiteral("\u0667"), true, false}, // Arabic-Indic seven
        {QStringLiteral("\u00BD"), true, false},                                           // one half
        {QStringLiteral("\u2163"), true, false},                                           // Roman numeral four
        {QStringLiteral("\uFF17"), true, false},                                           // full-width seven
        {QStringLiteral("7\u20E3"), true, false},                                          // keycap seven: two scalars
        {QStringLiteral("a"), false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(text::isNumberCharacter(c.character), c.number) << c.character.toStdString();
        EXPECT_EQ(text::isAsciiDigitCharacter(c.character), c.ascii) << c.character.toStdString();
    }
}

TEST(TextUtils, cutsUtf8AtWholeCharacters)
{
    struct Case
    {
        QString text;
        qsizetype limit;
        QString expected;
    };
    const QString euro = QStringLiteral("\u20AC"); // 3 bytes
    // The limit is in bytes but the cut falls between visible characters. Two euro signs take 6
    // bytes, so a limit of 5 keeps one. With "a" before the family the total is 1 + 18 = 19; at 18
    // only 17 bytes are left after the "a", so the family goes as a whole. Zero and negative
    // limits give empty text.
    const Case cases[] = {
        {QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {QStringLiteral("abc"), 2, QStringLiteral("ab")},
        {QStringLiteral("abc"), 0, QString()},
        {QStringLiteral("abc"), -1, QString()},
        {euro + euro, 5, euro},
        {QStringLiteral("a") + kFamily, 19, QStringLiteral("a") + kFamily}, // the family takes 18 bytes
        {QStringLiteral("a") + kFamily, 18, QStringLiteral("a")},           // never split the family
        {kCombined + kCombined, 4, kCombined},
        {kLoneHigh + QStringLiteral("ab"), 4, kLoneHigh + QStringLiteral("a")}, // counts as U+FFFD
    };
    for (const Case &c : cases)
        EXPECT_EQ(truncatedToUTF8Bytes(c.text, c.limit), c.expected) << c.text.toStdString() << " " << c.limit;

    // Three emoji of 4 bytes and two joiners of 3 bytes: 12 + 6 = 18.
    EXPECT_EQ(text::utf8Length(kFamily), 18);
    EXPECT_EQ(text::utf8Length(kLoneHigh), 3);
    // Here the lone surrogate really is replaced, whereas truncation keeps it and merely counts
    // its bytes as if it were.
    EXPECT_EQ(text::withValidScalars(kLoneHigh + QStringLiteral("a")), QStringLiteral("\uFFFDa"));
}

TEST(TextUtils, comparesAndMapsCase)
{
    // One code point for the accented e against a plain e with a combining accent: equal under
    // canonical equivalence. Case still counts, as the next line shows.
    EXPECT_TRUE(text::canonicallyEqual(QStringLiteral("caf\u00E9"), QStringLiteral("cafe\u0301")));
    EXPECT_FALSE(text::canonicallyEqual(QStringLiteral("Cafe"), QStringLiteral("cafe")));
    // Mapping case can change the length: the sharp s becomes two letters, so six characters turn
    // into seven.
    EXPECT_EQ(text::upperCased(QStringLiteral("Straße")), QStringLiteral("STRASSE"));
    EXPECT_EQ(text::upperCased(QStringLiteral("istanbul")), QStringLiteral("ISTANBUL")); // no Turkish dotted I
    EXPECT_EQ(text::caseFolded(QStringLiteral("Straße")), QStringLiteral("strasse"));
    // Capital sigma has two lower-case forms, one for the end of a word. Folding brings them
    // together, which plain lower-casing need not do.
    EXPECT_EQ(text::caseFolded(QStringLiteral("ΣΑΣ")), text::caseFolded(QStringLiteral("σας")));
    EXPECT_TRUE(
        text::containsIgnoringCaseAndDiacritics(QStringLiteral("013456 - MÜLLER Zoë"), QStringLiteral("muller zoe")));
    // The search text is folded too, so an accent typed in the query finds a name stored without
    // one.
    EXPECT_TRUE(text::containsIgnoringCaseAndDiacritics(QStringLiteral("Muller"), QStringLiteral("MÜL")));
    EXPECT_FALSE(text::containsIgnoringCaseAndDiacritics(QStringLiteral("Miller"), QStringLiteral("mul")));
}

TEST(TextUtils, removesWholeScalarsOnly)
{
    const QString withJoiner = kFamily;
    // The predicate receives whole code points, so an emoji's surrogate pair is tested as one
    // value and stays intact. Without its joiners the family falls apart into three characters.
    const QString removed = text::removingScalars(withJoiner, [](char32_t c) { return c == 0x200D; });
    EXPECT_EQ(removed, QStringLiteral("\U0001F468\U0001F469\U0001F467"));
    EXPECT_EQ(text::scalars(QStringLiteral("a\U0001F468")), (QList<char32_t>{U'a', 0x1F468}));
}

TEST(SplitOnWhitespace, PiecesBetweenWhiteSpace)
{
    // As maxSplits this means no limit in practice.
    constexpr qsizetype all = std::numeric_limits<qsizetype>::max();
    struct Case
    {
        QString text;
        qsizetype maxSplits;
        bool omittingEmpty;
        QStringList pieces;
    };
    // maxSplits counts cuts, not pieces: 2 cuts in "a b c d" leave "c d" whole as the third piece.
    // A cut uses up one separator, so "  a  b c" with one cut skips the leading blanks, ends "a"
    // at the next blank and returns " b c" with the second blank still on it. Empty text gives no
    // pieces when empty ones are omitted and one empty piece otherwise.
    const Case cases[] = {
        {"smith\t\nestate", all, true, {"smith", "estate"}},
        {"  smith   estate  ", all, true, {"smith", "estate"}},
        {"a\u00A0b\u2003c\u3000d\u2028e", all, true, {"a", "b", "c", "d", "e"}},
        {"", all, true, {}},
        {" \t ", all, true, {}},
        {"", all, false, {""}},
        {"a  b", all, false, {"a", "", "b"}},
        {"a\r\nb", all, false, {"a", "b"}}, // CR LF is one separator
        {" a ", all, false, {"", "a", ""}},
        {"a b c d", 2, true, {"a", "b", "c d"}},
        {"  a  b c", 1, true, {"a", " b c"}},
        {"a b", 0, true, {"a b"}},
        {"a b c", 1, false, {"a", "b c"}},
        {"naïve café", all, true, {"naïve", "café"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitOnWhitespace(c.text, c.maxSplits, c.omittingEmpty), c.pieces) << qPrintable(c.text);
}
