/*
 * Checks how MatterCandidates filters a list it is given by words and a limit. The candidates are
 * built from literal paths, without creating folders, and each case compares the folder names that
 * come back, in order, with the expected ones.
 */
#include "app/storage/MatterCandidates.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// Only the client can be set among the parsed parts, so a word found there but not in the path's
// last part shows which text is searched.
MatterSearchResult candidate(const QString &path, std::optional<QString> client = std::nullopt)
{
    return MatterSearchResult{QUrl::fromLocalFile(path), std::nullopt, std::move(client), std::nullopt};
}

QStringList candidateNames(const QList<MatterSearchResult> &results)
{
    QStringList list;
    for (const MatterSearchResult &result : results)
        list.append(result.url.fileName());
    return list;
}

} // namespace

TEST(MatterCandidates, MatchesEveryWordInTheFolderNameAloneIgnoringCaseAndDiacritics)
{
    // The order matters: "000" is in three of these names, and a limit of 2 keeps the first two as
    // listed.
    const MatterCandidates candidates({
        candidate(QStringLiteral("/Smith Group/000001 - MÜLLER Jörg - Lease")),
        candidate(QStringLiteral("/m/000002 - Straße Ltd - Sale")),
        candidate(QStringLiteral("/m/Archive"), QStringLiteral("SMITH")),
        candidate(QStringLiteral("/m/000003 - MULLER Ann - Estate of")),
    });
    struct Case
    {
        QStringList words;
        qsizetype limit;
        QStringList expected;
    } cases[] = {
        {{QStringLiteral("muller")}, 50, {"000001 - MÜLLER Jörg - Lease", "000003 - MULLER Ann - Estate of"}},
        {{QStringLiteral("MÜLLER"), QStringLiteral("joRG")}, 50, {"000001 - MÜLLER Jörg - Lease"}},
        {{QStringLiteral("STRASSE")}, 50, {"000002 - Straße Ltd - Sale"}},
        // The parent folder's name and the parsed parts are not the folder's name.
        {{QStringLiteral("smith")}, 50, {}},
        {{QStringLiteral("000")}, 2, {"000001 - MÜLLER Jörg - Lease", "000002 - Straße Ltd - Sale"}},
        {{QStringLiteral("000")}, 0, {}},
        {{}, 50, {}},
    };
    // No words gives an empty result, not the whole list.
    for (const Case &c : cases)
        EXPECT_EQ(candidateNames(candidates.matching(c.words, c.limit)), c.expected) << qPrintable(c.words.join(u' '));
}
