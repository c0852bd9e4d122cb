/*
 * Checks how placeholders such as {client} in a template text are replaced by values from a
 * matter, a date, an author and a note type. The fixture sets the time zone and supplies one
 * standard set of values, so a test states only what differs. The text is read once from left to
 * right: known tokens are filled, other text is copied as it stands, and inserted values are not
 * read again.
 */
#include "Vellumcraft/TemplateExpander.h"
#include "Vellumcraft/DateFormatter.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

using namespace quillane;
using Token = TemplateExpander::Token;
using DateFormatStyle = LayoutConstants::DateFormatStyle;
using TimeFormat = LayoutConstants::TimeFormat;

namespace {
class TemplateExpansion : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so the zone is set before the test
    // body runs. The expected "2:30 pm" and "14:30" are Sydney clock times.
    DateFormatter::ScopedTimeZone zone{"Australia/Sydney"};

    // Default arguments are evaluated at each call that leaves them out, so a test that changes
    // its own copy of the context does not affect the next call.
    static QString expand(const QString &text, const std::optional<MatterContext> &context = fixtures::smithContext(),
                          DateFormatStyle style = DateFormatStyle::medium,
                          TimeFormat timeFormat = TimeFormat::twelveHour)
    {
        return TemplateExpander::expand(text, context, fixtures::sydney1430(), QStringLiteral("Jane Smith"),
                                        QStringLiteral("Telephone Attendance"), style, timeFormat);
    }
};
} // namespace

TEST(TemplateTokens, namesAndPlaceholders)
{
    // The whole list is compared, which fixes the order of allCases() as well as the spelling of
    // the placeholders.
    QStringList placeholders;
    for (Token t : Token::allCases())
        placeholders << t.placeholder();
    EXPECT_EQ(placeholders,
              (QStringList{QStringLiteral("{client}"), QStringLiteral("{matter}"), QStringLiteral("{matterType}"),
                           QStringLiteral("{date}"), QStringLiteral("{time}"), QStringLiteral("{author}"),
                           QStringLiteral("{noteType}")}));
    // The stored value is the token name without braces, and its case matters: "Client" is not a
    // token.
    EXPECT_EQ(Token::fromStoredValue(u"matterType"), Token::matterType);
    EXPECT_FALSE(Token::fromStoredValue(u"Client"));
}

TEST_F(TemplateExpansion, fillsTokensAndLeavesEverythingElse)
{
    struct Case
    {
        const char *what;
        QString text;
        QString expected;
    };
    // An opening brace starts a new attempt even inside an unfinished token. In "{{client}}" the
    // first brace is copied, the inner token is filled and the last brace is copied, giving
    // "{SMITH John}"; "{a{client}" likewise keeps "{a". A brace followed by a combining mark forms
    // one character with it and so opens nothing.
    const Case cases[] = {
        {"client", QStringLiteral("Dear {client},"), QStringLiteral("Dear SMITH John,")},
        {"all tokens", QStringLiteral("{matter}|{matterType}|{date}|{time}|{author}|{noteType}"),
         QStringLiteral("013456|Estate of|8 Jan 2026|2:30 pm|Jane Smith|Telephone Attendance")},
        {"unknown and malformed", QStringLiteral("{Client} { client } {nothing} {}"),
         QStringLiteral("{Client} { client } {nothing} {}")},
        {"unclosed", QStringLiteral("{client"), QStringLiteral("{client")},
        {"lone closing brace", QStringLiteral("a } b"), QStringLiteral("a } b")},
        {"doubled braces", QStringLiteral("{{client}}"), QStringLiteral("{SMITH John}")},
        {"nested in a malformed token", QStringLiteral("{a{client}"), QStringLiteral("{aSMITH John")},
        {"every occurrence", QStringLiteral("{date} {date}"), QStringLiteral("8 Jan 2026 8 Jan 2026")},
        {"brace with a combining mark is no brace", QStringLiteral("{\u0301client}"), QStringLiteral("{\u0301client}")},
        {"no braces", QStringLiteral("plain text"), QStringLiteral("plain text")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(expand(c.text), c.expected) << c.what;
}

TEST_F(TemplateExpansion, valuesFromTheContextAndSettings)
{
    // Without a matter the token becomes empty text; the placeholder itself does not stay in the
    // output.
    EXPECT_EQ(expand(QStringLiteral("Dear {client},"), std::nullopt), QStringLiteral("Dear ,"));
    EXPECT_EQ(expand(QStringLiteral("[{matter}]"), std::nullopt), QStringLiteral("[]"));

    // A context made from the two folder URLs alone: {matter} falls back to the folder name, while
    // client and matter type are empty, which leaves the two slashes.
    const MatterContext folderOnly(QUrl::fromLocalFile(QStringLiteral("/m/Smith estate")),
                                   QUrl::fromLocalFile(QStringLiteral("/m/Smith estate")));
    EXPECT_EQ(expand(QStringLiteral("{matter}/{client}/{matterType}"), folderOnly), QStringLiteral("Smith estate//"));

    // A value holding a placeholder is inserted as it stands.
    MatterContext tricky = fixtures::smithContext();
    tricky.clientName = QStringLiteral("{date}");
    // A second pass over the result would turn this value into "8 Jan 2026".
    EXPECT_EQ(expand(QStringLiteral("{client}"), tricky), QStringLiteral("{date}"));

    // The ISO style brings its own 24-hour time, although the default twelveHour is still passed
    // in.
    EXPECT_EQ(expand(QStringLiteral("{date} {time}"), fixtures::smithContext(), DateFormatStyle::iso),
              QStringLiteral("2026-01-08 14:30"));
    EXPECT_EQ(expand(QStringLiteral("{date} {time}"), fixtures::smithContext(), DateFormatStyle::long_,
                     TimeFormat::twentyFourHour),
              QStringLiteral("8 January 2026 14:30"));
    // Called directly because the helper always fills in an author and a note type; here both are
    // absent and become empty text.
    EXPECT_EQ(TemplateExpander::expand(QStringLiteral("[{author}][{noteType}]"), std::nullopt, fixtures::sydney1430(),
                                       std::nullopt, std::nullopt, DateFormatStyle::medium, TimeFormat::twelveHour),
              QStringLiteral("[][]"));
}

TEST_F(TemplateExpansion, manyUnclosedBracesStayLinear)
{
    // Only the last of the 50001 opening braces starts a token. Searching to the end of the text
    // from each brace would take about 50000 x 50000 / 2, or 1.25 billion, steps.
    const QString braces(50000, u'{');
    EXPECT_EQ(expand(braces + QStringLiteral("{client}")), braces + QStringLiteral("SMITH John"));
}
