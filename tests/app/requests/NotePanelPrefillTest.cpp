/*
 * Checks when a NotePanelPrefill counts as empty and when two of them are equal.
 */
#include "app/requests/NotePanelPrefill.h"

#include <gtest/gtest.h>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;

// The fixed built-in identifiers: ...0000NN.
QUuid builtInID(int n)
{
    // Pads n to two hexadecimal digits, so 0x01 gives an identifier ending in "01".
    return QUuid(QStringLiteral("00000000-0000-0000-0000-0000000000%1").arg(n, 2, 16, QLatin1Char('0')));
}

TEST(Prefill, EmptinessAndEquality)
{
    EXPECT_TRUE(NotePanelPrefill{}.isEmpty());
    NotePanelPrefill typeOnly;
    typeOnly.noteTypeID = builtInID(0x01);
    EXPECT_FALSE(typeOnly.isEmpty());
    NotePanelPrefill blanks{std::nullopt, u"  "_s, u"\n\n"_s, u"\t"_s};
    EXPECT_TRUE(blanks.isEmpty());

    NotePanelPrefill emptyDescription;
    emptyDescription.noteDescription = QString();
    // Equality is stricter than emptiness: a description set to a null string still differs from
    // one never set.
    EXPECT_NE(emptyDescription, NotePanelPrefill{});
    EXPECT_EQ(blanks, (NotePanelPrefill{std::nullopt, u"  "_s, u"\n\n"_s, u"\t"_s}));
}

} // namespace
