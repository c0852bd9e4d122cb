#include "app/widgets/MiddleElision.h"

#include <gtest/gtest.h>

using namespace quillane;
using namespace Qt::StringLiterals;

namespace {

// Room counted in UTF-16 units: enough to see where the cut falls.
struct Case
{
    const char *name;
    QString text;
    qsizetype room;
    QString expected;
};

TEST(MiddleElision, CutsTheMiddleBetweenWholeCharactersAndKeepsIsolatesBalanced)
{
    const QString fsi(firstStrongIsolate);
    const QString pdi(popDirectionalIsolate);
    const QList<Case> cases = {
        {"fits", u"2026-01-08 03 Advice.pdf"_s, 24, u"2026-01-08 03 Advice.pdf"_s},
        {"head and tail kept", u"2026-01-08 03 Advice.pdf"_s, 11, u"2026-\u2026e.pdf"_s},
        {"no room at all", u"abcdef"_s, 0, u"\u2026"_s},
        // The accent stays with its letter: the head gives up the whole character.
        {"whole characters", u"abce\u0301fghij"_s, 8, u"abc\u2026hij"_s},
        // An isolate opened in the head is closed before the ellipsis, one closed in the tail is
        // opened after it: the Hebrew keeps its direction, ".pdf" stays outside it.
        {"isolate across the cut", u"03 "_s + fsi + u"פגישה עם הלקוח"_s + pdi + u".pdf"_s, 15,
         u"03 "_s + fsi + u"פג"_s + pdi + u"\u2026"_s + fsi + u"ח"_s + pdi + u".pdf"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString cut = elideInMiddle(c.text, [&](const QString &s) { return s.size() <= c.room; });
        EXPECT_EQ(cut.toStdString(), c.expected.toStdString());
        EXPECT_EQ(cut.count(fsi), cut.count(pdi));
    }
}

// The head goes and the end stays whole: what tells one file name from another.
TEST(HeadElision, CutsTheHeadBetweenWholeCharactersAndReopensACutIsolate)
{
    const QString fsi(firstStrongIsolate);
    const QString pdi(popDirectionalIsolate);
    const QList<Case> cases = {
        {"fits", u"2026-01-08 03 Advice.pdf"_s, 24, u"2026-01-08 03 Advice.pdf"_s},
        {"end kept", u"2026-01-08 03 Advice.pdf"_s, 11, u"\u2026Advice.pdf"_s},
        {"no room at all", u"abcdef"_s, 0, u"\u2026"_s},
        {"whole characters", u"abce\u0301fg"_s, 4, u"\u2026fg"_s},
        // The isolate the cut falls in is opened again after the ellipsis: the Hebrew keeps its
        // direction and ".pdf" stays after it.
        {"isolate across the cut", u"03 "_s + fsi + u"פגישה עם הלקוח"_s + pdi + u".pdf"_s, 10,
         u"\u2026"_s + fsi + u"קוח"_s + pdi + u".pdf"_s},
        {"isolate cut whole", u"03 "_s + fsi + u"פגישה"_s + pdi + u" - Advice.pdf"_s, 12, u"\u2026 Advice.pdf"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString cut = elideAtHead(c.text, [&](const QString &s) { return s.size() <= c.room; });
        EXPECT_EQ(cut.toStdString(), c.expected.toStdString());
        EXPECT_EQ(cut.count(fsi), cut.count(pdi));
    }
}

} // namespace
