#pragma once

#include "app/storage/MatterSearchResult.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quillane {

// Every matter folder of one listing of the matters folder, with each folder name folded for
// matching once, so that a search per keystroke over tens of thousands of folders only compares
// prepared texts. Copies share the listing and may be read on any thread.
class MatterCandidates
{
public:
    MatterCandidates() = default;
    explicit MatterCandidates(QList<MatterSearchResult> matters);

    const QList<MatterSearchResult> &matters() const { return m_matters; }
    qsizetype size() const { return m_matters.size(); }

    // The first `limit` folders, in listing order, whose name holds every word, ignoring case and
    // diacritics; none when there are no words.
    QList<MatterSearchResult> matching(const QStringList &words, qsizetype limit) const;

private:
    QList<MatterSearchResult> m_matters;
    QStringList m_foldedNames;
};

} // namespace quillane
