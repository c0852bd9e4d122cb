/*
 * Builds a text together with the attribute runs that describe it. The runs stay sorted by start,
 * without gaps or empty entries, and the binary searches depend on that. Since setRoleAndBlock
 * marks everything up to the end, a line must be marked before the next one is appended.
 */
#include "Vellumcraft/MarkdownBodyText.h"

#include "Vellumcraft/MarkdownBodyParser.h"

#include <algorithm>

namespace quillane {

void BodyText::append(const QString &s, const BodyFont &font, double white, const BodyParagraphStyle &paragraph)
{
    if (s.isEmpty())
        return;
    // A new run has no role or block, so it merges only with an unmarked last run. Text added
    // after a marked line therefore starts a run of its own and does not inherit the mark.
    BodyTextRun run{text.size(), s.size(), font, white, paragraph, std::nullopt, std::nullopt};
    if (!runs.isEmpty() && runs.last().sameAttributes(run))
        runs.last().length += s.size();
    else
        runs.append(run);
    text += s;
}

void BodyText::setRoleAndBlock(qsizetype from, int role, std::optional<int> block)
{
    if (from >= text.size())
        return;
    // Split the run that straddles `from`, then mark every run after it.
    auto it = std::upper_bound(runs.begin(), runs.end(), from,
                               [](qsizetype i, const BodyTextRun &r) { return i < r.start; });
    qsizetype index = qsizetype(it - runs.begin()) - 1;
    BodyTextRun &straddling = runs[index];
    if (straddling.start < from) {
        // Both halves are finished before the insertion, which can move the runs and invalidate
        // the reference. A run of 10 characters split at 4 becomes [0, 4) and [4, 10).
        BodyTextRun tail = straddling;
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

const BodyTextRun *BodyText::runAt(qsizetype index) const
{
    if (index < 0 || index >= text.size())
        return nullptr;
    auto it = std::upper_bound(runs.begin(), runs.end(), index,
                               [](qsizetype i, const BodyTextRun &r) { return i < r.start; });
    if (it == runs.begin())
        return nullptr;
    return &*(it - 1);
}

std::optional<int> BodyText::attribute(QStringView key, qsizetype index) const
{
    const BodyTextRun *run = runAt(index);
    if (!run)
        return std::nullopt;
    if (key == MarkdownParser::roleKey())
        return run->role;
    if (key == MarkdownParser::blockKey())
        return run->block;
    return std::nullopt;
}

} // namespace quillane
