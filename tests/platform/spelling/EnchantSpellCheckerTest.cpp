/*
 * Tests a spell checker built on enchant at three levels: choosing a dictionary from a locale,
 * parsing the count at the head of a word list, and whole checkers working with real dictionaries.
 * The first two feed tables of inputs to static functions and need no fixture. The others run with
 * ENCHANT_CONFIG_DIR pointing at a temporary folder, so a test writes its word lists and
 * dictionaries there before it constructs a checker. A checker that finds no usable dictionary
 * accepts every word, which is why many tests also assert the language or a misspelling.
 */
#include "platform/spelling/enchant/EnchantSpellChecker.h"
#include "tests/platform/spelling/EnchantFolderTest.h"
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace quillane;

struct LanguageCase
{
    const char *locale;
    QStringList installed;
    // Empty when no installed dictionary may stand in for the locale.
    std::optional<QString> chosen;
};

TEST(EnchantSpellCheckerLanguage, PrefersTheLocaleThenItsLanguageThenUsEnglish)
{
    const QStringList all{"en", "en_AU", "en_CA", "en_GB", "en_US"};
    // The order of the installed list does not decide: en_AU among en_US, en_GB and en_CA gives
    // en_GB, though en_US comes first. US English is the last resort for any locale, even de_DE,
    // but other English variants are not: fr_FR with only en_AU and en_GB gets nothing.
    const LanguageCase cases[] = {
        {"en_AU", all, "en_AU"},
        {"en_AU.UTF-8", all, "en_AU"},
        {"en_AU", {"en_US", "en_GB", "en_CA"}, "en_GB"},
        {"en_NZ", all, "en_GB"},
        {"en_US", all, "en_US"},
        {"en_AU", {"en_US"}, "en_US"},
        {"de_AT", {"de_DE", "en_US"}, "de_DE"},
        {"de_DE", {"en_AU", "en_US"}, "en_US"},
        {"C", all, "en_US"},
        {"", all, "en_US"},
        {"fr_FR", {"en_AU", "en_GB"}, std::nullopt},
        {"en_AU", {}, std::nullopt},
    };
    for (const LanguageCase &c : cases)
        EXPECT_EQ(EnchantSpellChecker::chooseLanguage(c.locale, c.installed), c.chosen)
            << c.locale << " among " << c.installed.join(u',').toStdString();
}

TEST(EnchantSpellCheckerWordCount, ReadsTheFirstLineAsHunspellDoes)
{
    // A count of 0 is a valid answer and differs from nullopt, which means the line does not start
    // with a number. The byte order mark is a literal of its own because a hex escape takes in
    // every hex digit that follows, so the 9 of 96970 would become part of it.
    const std::pair<QByteArray, std::optional<qlonglong>> cases[] = {
        {"96970\n", 96970},
        {"\xEF\xBB\xBF"
         "96970\n",
         96970}, // Debian's en_GB.dic
        {"2\r\n", 2},
        {"  2\n", 2},
        {"2 words\n", 2},
        {"0\n", 0},
        {"\n", std::nullopt},
        {"# words\n", std::nullopt},
        {"\xEF\xBB\xBF\n", std::nullopt},
        {"", std::nullopt},
        {"\xff\xfe\x00garbage\n", std::nullopt},
    };
    // Some inputs are not printable text, so a failure shows them in hex.
    for (const auto &[line, count] : cases)
        EXPECT_EQ(EnchantSpellChecker::wordCount(line), count) << line.toHex().toStdString();
}

class EnchantSpellCheckerTest : public EnchantFolderTest
{};

TEST_F(EnchantSpellCheckerTest, ChecksAndSuggestsWithTheLocalesDictionary)
{
    EnchantSpellChecker australian("en_AU");
    ASSERT_EQ(australian.language(), "en_AU");
    EXPECT_TRUE(australian.isCorrect("colour"));
    EXPECT_TRUE(australian.isCorrect("client's"));
    EXPECT_FALSE(australian.isCorrect("recieve"));
    const QStringList suggestions = australian.suggestions("recieve", 5);
    EXPECT_LE(suggestions.size(), 5);
    EXPECT_TRUE(suggestions.contains("receive")) << suggestions.join(u',').toStdString();

    // A locale without a dictionary of its own falls back to US English.
    EnchantSpellChecker elsewhere("xx_YY");
    EXPECT_EQ(elsewhere.language(), "en_US");
    EXPECT_TRUE(elsewhere.isCorrect("color"));
}

// The dictionaries scripts/packages.txt installs, as Debian ships them.
TEST_F(EnchantSpellCheckerTest, EveryInstalledEnglishDictionaryIsUsed)
{
    const std::pair<const char *, const char *> regions[] = {
        {"en_AU", "colour"}, {"en_GB", "colour"}, {"en_US", "color"}};
    for (const auto &[region, regionalWord] : regions) {
        SCOPED_TRACE(region);
        // Exists before the checker, so that messages logged during construction are captured too.
        LogCapture log;
        EnchantSpellChecker checker(region);
        EXPECT_EQ(checker.language(), region);
        EXPECT_TRUE(checker.isCorrect(regionalWord));
        EXPECT_FALSE(checker.isCorrect("recieve"));
        EXPECT_TRUE(checker.suggestions("recieve", 5).contains("receive"));
        EXPECT_TRUE(log.messages().filter("Spelling is not checked").isEmpty());
    }
}

TEST_F(EnchantSpellCheckerTest, OddWordsNeitherFailNorStall)
{
    EnchantSpellChecker checker("en_AU");
    // Without a dictionary every word passes, and the expectations below would hold without
    // testing anything.
    ASSERT_FALSE(checker.language().isEmpty());
    // Long words pass unasked: the checker's time grows with the length.
    const QString longWord(50000, u'a');
    EXPECT_TRUE(checker.isCorrect(longWord));
    EXPECT_TRUE(checker.suggestions(longWord, 5).isEmpty());
    EXPECT_TRUE(checker.addToPersonalDictionary(longWord).ok());
    // Covers other scripts, characters outside the basic plane, a combining accent, and half of a
    // surrogate pair, which has no valid UTF-8 form. The answers are ignored: the calls only have
    // to return.
    for (const QString &word : {QStringLiteral("Привет"), QStringLiteral("東京"), QStringLiteral("😀👍"),
                                QStringLiteral("caf\u00e9"), QStringLiteral("a\u0301b"), QString(u'\xd83d')}) {
        checker.isCorrect(word);
        checker.suggestions(word, 5);
    }
    EXPECT_TRUE(checker.isCorrect(QString()));
}

// Enchant would read the list whole here and again in the check of a word after every change to
// it: it never sees it, and the programs started later see the user's folder as before.
TEST_F(EnchantSpellCheckerTest, EnchantNeverReadsThePersonalWordList)
{
    QFile list(personalList("en_AU"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("Quillane\n");
    list.close();
    EnchantSpellChecker checker("en_AU");
    ASSERT_EQ(checker.language(), "en_AU");
    // The word is in the list on disk, so its rejection shows that the list was not read.
    EXPECT_FALSE(checker.isCorrect("Quillane"));
    EXPECT_EQ(qgetenv("ENCHANT_CONFIG_DIR"), QFile::encodeName(config.path()));
    EXPECT_FALSE(QFile::exists(personalList("en_AU").replace(".dic", ".exc")));

    // A variable that was unset must stay unset, not come back as an empty value.
    qunsetenv("ENCHANT_CONFIG_DIR");
    EnchantSpellChecker unset("en_AU");
    EXPECT_FALSE(qEnvironmentVariableIsSet("ENCHANT_CONFIG_DIR"));
}

TEST_F(EnchantSpellCheckerTest, UnreadableDictionaryMeansNoMarksAndOneLogLine)
{
    // Dictionaries of the user's own (enchant's "hunspell" folder) that enchant would load and
    // that would then reject every word.
    const QByteArray affix = [] {
        QFile real("/usr/share/hunspell/en_AU.aff");
        return real.open(QIODevice::ReadOnly) ? real.readAll() : QByteArray("SET UTF-8\n");
    }();
    struct Broken
    {
        const char *name;
        QByteArray dic;
        QByteArray aff;
    };
    // The damaged list contains a NUL, where a plain C string would end, so its length is given: 3
    // bytes, then 8 for "garbage" and 6 for "words" with their newlines, makes 17.
    const Broken cases[] = {
        {"empty word list", "", affix},
        {"damaged word list", QByteArray("\xff\xfe\x00garbage\nwords\n", 17), affix},
        // hunspell looks no further than the first line for the count.
        {"blank line before the count", "\n2\ncolour\nhouse\n", affix},
        {"comment before the count", "# mine\n2\ncolour\nhouse\n", affix},
    };
    QDir folder(config.path());
    ASSERT_TRUE(folder.mkpath("hunspell"));
    for (const Broken &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[suffix, bytes] : {std::pair{".dic", c.dic}, std::pair{".aff", c.aff}}) {
            // Each case overwrites the same two files, and the QFile closes at the end of its
            // pass, so the bytes are on disk before the checker is constructed.
            QFile file(folder.filePath(QStringLiteral("hunspell/en_ZW") + suffix));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        LogCapture log;
        EnchantSpellChecker checker("en_ZW");
        // A dictionary that is found but unusable leaves the language empty; the checker does not
        // fall back to en_US.
        EXPECT_EQ(checker.language(), QString());
        EXPECT_TRUE(checker.isCorrect("colour"));
        EXPECT_TRUE(checker.isCorrect("recieve"));
        EXPECT_TRUE(checker.suggestions("recieve", 5).isEmpty());
        EXPECT_TRUE(checker.addToPersonalDictionary("Quillane").ok());
        // One line in total, although several calls followed the construction.
        EXPECT_EQ(log.messages().filter("Spelling is not checked").size(), 1)
            << log.messages().join('\n').toStdString();
    }
}

TEST_F(EnchantSpellCheckerTest, AWordListWithAByteOrderMarkIsUsed)
{
    QDir folder(config.path());
    ASSERT_TRUE(folder.mkpath("hunspell"));
    ASSERT_TRUE(QFile::copy("/usr/share/hunspell/en_AU.aff", folder.filePath("hunspell/en_ZW.aff")));
    QFile dic(folder.filePath("hunspell/en_ZW.dic"));
    ASSERT_TRUE(dic.open(QIODevice::WriteOnly));
    // The count of 2 matches the two words after it.
    dic.write("\xEF\xBB\xBF"
              "2\ncolour\nhouse\n");
    dic.close();
    EnchantSpellChecker checker("en_ZW");
    EXPECT_EQ(checker.language(), "en_ZW");
    EXPECT_TRUE(checker.isCorrect("colour"));
    // Accepting "colour" alone would prove little, since a checker without a dictionary does the
    // same; this rejection shows that the list is in use.
    EXPECT_FALSE(checker.isCorrect("recieve"));
}

} // namespace
