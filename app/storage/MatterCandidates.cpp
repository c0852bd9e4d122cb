#include "app/storage/MatterCandidates.h"

#include "app/storage/ParallelSlices.h"

#include "Vellumcraft/TextUtils.h"

#include <algorithm>

namespace quillane {

namespace {

// Folding a name that is not plain ASCII takes microseconds; below this many a thread costs more.
constexpr qsizetype foldsPerThread = 2000;

// The last component of the URL's path, the name the user knows the folder by.
QString matterFolderName(const MatterSearchResult &matter)
{
    const QString path = matter.url.path();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

MatterCandidates::MatterCandidates(QList<MatterSearchResult> matters) : m_matters(std::move(matters))
{
    m_foldedNames.resize(m_matters.size());
    QString *out = m_foldedNames.data(); // detached once here; each slice then fills only its own items
    ParallelSlices::run(m_matters.size(), foldsPerThread, [this, out](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            out[i] = text::foldedForSearch(matterFolderName(m_matters.at(i)));
    });
}

QList<MatterSearchResult> MatterCandidates::matching(const QStringList &words, qsizetype limit) const
{
    QList<MatterSearchResult> found;
    if (words.isEmpty() || limit <= 0)
        return found;
    QStringList folded;
    folded.reserve(words.size());
    for (const QString &word : words)
        folded.append(text::foldedForSearch(word));
    for (qsizetype i = 0; i < m_foldedNames.size(); ++i) {
        const QString &name = m_foldedNames.at(i);
        if (!std::all_of(folded.cbegin(), folded.cend(), [&name](const QString &word) { return name.contains(word); }))
            continue;
        found.append(m_matters.at(i));
        if (found.size() == limit)
            break;
    }
    return found;
}

} // namespace quillane
