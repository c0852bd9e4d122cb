/*
 * Builds a text together with its runs, keeping them sorted and without gaps so that a character's
 * run is found by binary search on the run starts. Text is appended first and given its role and
 * block afterwards.
 */
#include "platform/core/AttributedText.h"

#include <algorithm>

namespace quillane::pdf {

AttributedText::AttributedText(const QString &s, const Font &font, double white, const ParagraphFormat &paragraph)
{
    append(s, font, white, paragraph);
}

void AttributedText::append(const QString &s, const Font &font, double white, const ParagraphFormat &paragraph)
{
    if (s.isEmpty())
        return;
    const TextRun run{text.size(), s.size(), font, white, paragraph, std::nullopt, std::nullopt};
    // The new run has no role or block, so text added after a marked run starts a run of its own
    // even in the same font.
    if (!runs.isEmpty() && runs.last().sameAttributes(run))
        runs.last().length += s.size();
    else
        runs.append(run);
    text += s;
}

void AttributedText::setRoleAndBlock(qsizetype from, TextRole role, std::optional<int> block)
{
    if (from < 0 || from >= text.size())
        return;
    // Split the run that straddles `from`, then mark every run after it.
    auto it = std::upper_bound(runs.begin(), runs.end(), from,
                               [](qsizetype i, const TextRun &r) { return i < r.start; });
    // The run before the first one starting after `from`. With runs at 0, 5 and 9 and `from` 7,
    // the search stops at 9 and the index is 1.
    qsizetype index = qsizetype(it - runs.begin()) - 1;
    TextRun &straddling = runs[index];
    if (straddling.start < from) {
        // Run [5, 9) split at 7 leaves [5, 7) and a tail of length 5 + 4 - 7 = 2. The insert comes
        // last because it invalidates `straddling`.
        TextRun tail = straddling;
        tail.start = from;
        tail.length = straddling.start + straddling.length - from;
        straddling.length = from - straddling.start;
        runs.insert(index + 1, tail);
        ++index;
    }
    for (qsizetype i = index; i < runs.size(); ++i) {
        runs[i].role = role;
        runs[i].block = block;
    }
}

const TextRun *AttributedText::runAt(qsizetype index) const
{
    if (index < 0 || index >= text.size())
        return nullptr;
    auto it = std::upper_bound(runs.begin(), runs.end(), index,
                               [](qsizetype i, const TextRun &r) { return i < r.start; });
    if (it == runs.begin())
        return nullptr;
    return &*(it - 1);
}

std::optional<TextRole> AttributedText::roleAt(qsizetype index) const
{
    const TextRun *run = runAt(index);
    return run ? run->role : std::nullopt;
}

std::optional<int> AttributedText::blockAt(qsizetype index) const
{
    const TextRun *run = runAt(index);
    return run ? run->block : std::nullopt;
}

} // namespace quillane::pdf
