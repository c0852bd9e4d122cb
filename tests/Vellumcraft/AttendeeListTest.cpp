#include "Vellumcraft/AttendeeList.h"

#include <gtest/gtest.h>

using namespace quillane;
using namespace Qt::StringLiterals;

namespace {

TEST(AttendeeList, ANameBecomesOneEntryOfTheList)
{
    const struct
    {
        const char16_t *name;
        const char16_t *entry;
    } cases[] = {
        {u"SMITH, John", u"SMITH John"},
        {u"  Doe ;\tJane\n", u"Doe Jane"},
        {u"Ann\r\nLee\u2028Ko\u0085Bo\u2029Al", u"Ann Lee Ko Bo Al"},
        {u"Dr\u00A0Who", u"Dr\u00A0Who"},
        {u"Jane,\u0301 Doe", u"Jane,\u0301 Doe"}, // a comma with a mark is no separator
        {u" , ;\n", u""},
        // U+0600 and U+110BD are written before the character they belong to: at the end of a
        // name they would take the comma after it in.
        {u"Kay\u0600", u"Kay"},
        {u"Kay \u0600\U000110BD", u"Kay"},
        {u"\u0600Kay", u"\u0600Kay"},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(AttendeeList::asOneName(name), QString::fromUtf16(c.entry)) << name.toStdString();
    }
}

TEST(AttendeeList, EntriesJoinedWithACommaSplitBackIntoThemselves)
{
    const QStringList names{u"SMITH, John"_s, u"Kay\u0600"_s, u"\u0301Zoe"_s, u"Ann;Lee"_s, u"Bo\u200D"_s};
    QStringList entries;
    for (const QString &name : names)
        entries << AttendeeList::asOneName(name);
    EXPECT_EQ(AttendeeList::split(entries.join(u", "_s)), entries);
    EXPECT_EQ(entries.size(), names.size());
}

} // namespace
