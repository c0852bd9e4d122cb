#include "VellumcraftUI/SpellingWords.h"

#include <gtest/gtest.h>

namespace {

using namespace quillane;

// The words of a line that spelling looks at, as text, with the line's own Markdown runs.
QStringList checkedWords(const QString &line)
{
    QStringList words;
    for (const MarkdownEditing::Range &range : SpellingWords::checkable(line, MarkdownEditing::styleRuns(line)))
        words << line.mid(range.location, range.length);
    return words;
}

struct WordsCase
{
    const char16_t *line;
    QStringList words;
};

TEST(SpellingWords, ChecksProseButNotMarkersAddressesNumbersOrCapitals)
{
    const WordsCase cases[] = {
        {u"Teh client attended", {"Teh", "client", "attended"}},
        // Markers are never part of a word, whatever wraps it.
        {u"**boldd** and *itallic* and _undr_ and ***both***",
         {"boldd", "and", "itallic", "and", "undr", "and", "both"}},
        {u"## Headng", {"Headng"}},
        {u"- lisst item", {"lisst", "item"}},
        {u"  12. numbred item", {"numbred", "item"}},
        // Addresses, whole, in any wrapping.
        {u"see https://exmaple.com/a/b?c=d now", {"see", "now"}},
        {u"(www.exmaple.com.au) and <mailto:jon@exmaple.com>", {"and"}},
        {u"email jon.smith@exmaple.com.au today", {"email", "today"}},
        {u"the site exmaple.com and file notte.pdf", {"the", "site", "and", "file"}},
        {u"[linkk](http://exmaple.com)", {"linkk"}},
        // Numbers and anything with a digit.
        {u"paid $4,500 on 3rd May, form A4b", {"paid", "on", "May", "form"}},
        // Capitals only: surnames and acronyms; mixed case is checked.
        {u"SMITH John of NSW, McDONALD", {"John", "of", "McDONALD"}},
        // Apostrophes inside a word stay; quotes around it go.
        {u"the client's 'quoted' \u2018curly\u2019 clients'", {"the", "client's", "quoted", "curly", "clients"}},
        // Single letters and snake_case are left alone.
        {u"a I x snake_case", {}},
        // Other scripts and emoji: only the Latin words.
        {u"Привет client 😀 naïve 東京 caf\u00e9👍", {"client", "naïve", "caf\u00e9"}},
        {u"", {}},
    };
    for (const WordsCase &c : cases) {
        const QString line = QString::fromUtf16(c.line);
        EXPECT_EQ(checkedWords(line).join(u'|').toStdString(), c.words.join(u'|').toStdString()) << line.toStdString();
    }
}

// A broken character elsewhere on the line (a pasted fragment) leaves addresses whole.
TEST(SpellingWords, AnUnpairedSurrogateKeepsAddressesWhole)
{
    const WordsCase cases[] = {
        {u"email jon.smith@exmaple.com.au \xD83D today", {"email", "today"}},
        {u"\xDC00 see https://exmaple.com/a/b now", {"see", "now"}},
        {u"the site exmaple.com\xD800 here", {"the", "site", "here"}},
        {u"mailto:jon@exmaple.com \xDBFF\xDBFF and", {"and"}},
        // A pair that belongs together is no broken character.
        {u"\xD83D\xDE00 jon@exmaple.com wrod", {"wrod"}},
    };
    for (const WordsCase &c : cases) {
        const QString line = QString::fromUtf16(c.line);
        EXPECT_EQ(checkedWords(line), c.words) << line.toUcs4().size();
    }
}

TEST(SpellingWords, LongWordAndLongLineAreOneScanEach)
{
    const QString word(50000, u'a');
    EXPECT_EQ(checkedWords(word), QStringList{word});
    QString line;
    for (int i = 0; i < 5000; ++i)
        line += QStringLiteral("wordd ");
    EXPECT_EQ(checkedWords(line).size(), 5000);
}

} // namespace
