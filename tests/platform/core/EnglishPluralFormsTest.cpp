#include "platform/core/EnglishPluralForms.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace quillane;

TEST(EnglishPluralFormsTest, CountedTextsReadAsEnglish)
{
    EnglishPluralForms::install();
    struct Case
    {
        const char *source;
        int n;
        QString expected;
    };
    const Case cases[] = {
        {"%n minute(s) ago", 1, QStringLiteral("1 minute ago")},
        {"%n minute(s) ago", 2, QStringLiteral("2 minutes ago")},
        {"%n minute(s) ago", 0, QStringLiteral("0 minutes ago")},
        {"Show %n More Type(s)", 1, QStringLiteral("Show 1 More Type")},
        // A count that is written elsewhere in the text still picks the ending.
        {"over %1 character(s)", 1, QStringLiteral("over %1 character")},
        // Without a count the text stays as written.
        {"Save (s)", -1, QStringLiteral("Save (s)")},
        {"%n file note", 3, QStringLiteral("3 file note")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QCoreApplication::translate("Context", c.source, nullptr, c.n), c.expected) << c.source << " " << c.n;
}
