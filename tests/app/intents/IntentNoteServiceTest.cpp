#include "app/intents/IntentNoteService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(SplitOnWhitespace, PiecesBetweenWhiteSpace)
{
    constexpr qsizetype all = std::numeric_limits<qsizetype>::max();
    struct Case
    {
        QString text;
        qsizetype maxSplits;
        bool omittingEmpty;
        QStringList pieces;
    };
    const Case cases[] = {
        {"smith\t\nestate", all, true, {"smith", "estate"}},
        {"  smith   estate  ", all, true, {"smith", "estate"}},
        {"a\u00A0b\u2003c\u3000d\u2028e", all, true, {"a", "b", "c", "d", "e"}},
        {"", all, true, {}},
        {" \t ", all, true, {}},
        {"", all, false, {""}},
        {"a  b", all, false, {"a", "", "b"}},
        {"a\r\nb", all, false, {"a", "b"}},  // CR LF is one separator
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

TEST(UniqueMatter, OneFolderWithTheNumber)
{
    testsupport::TempDir dir;
    const QString matters = dir.mkdir("Matters");
    dir.mkdir("Matters/013456 - SMITH John - Estate of");
    dir.mkdir("Matters/013457 - JONES Ann - Conveyance");
    dir.mkdir("Matters/013458 - BROWN Bob - Will");
    dir.mkdir("Matters/013458 - BROWN Bob - Estate");
    const QUrl root = QUrl::fromLocalFile(matters);
    const auto legal = ParsingPattern::PatternType::legal;

    const auto found = IntentNoteService::uniqueMatter(" 013456\n", root, legal);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->url.fileName(), "013456 - SMITH John - Estate of");
    EXPECT_EQ(found->clientName, QString("SMITH John"));

    for (const QString &text : {QString("013458"), QString("999999"), QString(" \t"), QString("01345")})
        EXPECT_FALSE(IntentNoteService::uniqueMatter(text, root, legal)) << qPrintable(text);
    EXPECT_FALSE(IntentNoteService::uniqueMatter("013456", QUrl::fromLocalFile(dir.path() + "/none"), legal));
}

TEST(UniqueMatter, LettersInTheNumberMatchInAnyCase)
{
    testsupport::TempDir dir;
    const QString matters = dir.mkdir("Matters");
    dir.mkdir("Matters/AB12C - LEE Kim - Lease");
    dir.mkdir("Matters/XY99 - WU Li - Audit");
    const auto found = IntentNoteService::uniqueMatter("ab12c", QUrl::fromLocalFile(matters),
                                                       ParsingPattern::PatternType::generic);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->matterNumber, QString("AB12C"));
}

} // namespace
