#include "app/intents/IntentNoteService.h"

#include "Vellumcraft/TextUtils.h"
#include "app/storage/MatterFolderSearch.h"

#include <QTextBoundaryFinder>

namespace quillane {

std::optional<MatterSearchResult> IntentNoteService::uniqueMatter(const QString &text, const QUrl &mattersFolder,
                                                                  ParsingPattern::PatternType patternType)
{
    const QString wanted = text::trimmedWhitespaceAndNewlines(text);
    if (wanted.isEmpty())
        return std::nullopt;
    const QString folded = text::caseFolded(wanted);

    std::optional<MatterSearchResult> match;
    for (const MatterSearchResult &result : MatterFolderSearch::search(mattersFolder, patternType)) {
        if (!result.matterNumber || text::caseFolded(*result.matterNumber) != folded)
            continue;
        if (match)
            return std::nullopt;  // two folders claim the number: neither is "the" matter
        match = result;
    }
    return match;
}

QStringList splitOnWhitespace(const QString &text, qsizetype maxSplits, bool omittingEmpty)
{
    QStringList result;
    qsizetype pieceStart = 0;

    const auto appendPiece = [&](qsizetype end) {
        if (pieceStart == end && omittingEmpty)
            return false;
        result.append(text.mid(pieceStart, end - pieceStart));
        return true;
    };

    if (maxSplits <= 0 || text.isEmpty()) {
        appendPiece(text.size());
        return result;
    }

    // Characters are grapheme clusters, so "\r\n" is one separator and a mark that follows a space
    // belongs to it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype position = 0;
    while (position < text.size()) {
        qsizetype next = finder.toNextBoundary();
        if (next < 0)
            next = text.size();
        if (text.at(position).isSpace()) {
            const bool appended = appendPiece(position);
            pieceStart = next;
            if (appended && result.size() == maxSplits)
                break;
        }
        position = next;
    }
    if (pieceStart != text.size() || !omittingEmpty)
        result.append(text.mid(pieceStart));
    return result;
}

} // namespace quillane
