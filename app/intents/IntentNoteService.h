#pragma once

#include "app/settings/ParsingPattern.h"
#include "app/storage/MatterSearchResult.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <limits>
#include <optional>

namespace quillane {

// The operations the intents share on notes and matters. Each reads the file system afresh at every
// call, keeps no state and may run on any thread.
class IntentNoteService
{
public:
    // The one matter folder under the matters folder whose matter number equals `text` (trimmed of
    // white space and line breaks, compared ignoring case); none for a blank text, for no match and
    // for more than one.
    static std::optional<MatterSearchResult> uniqueMatter(const QString &text, const QUrl &mattersFolder,
                                                          ParsingPattern::PatternType patternType);
};

// Cuts the text at every white-space character (Unicode White_Space; "\r\n" is one separator), making
// at most `maxSplits` cuts from the start, the rest being the last piece. With `omittingEmpty`, runs of
// separators and separators at either end give no pieces, and only cuts that made a piece count
// towards the limit.
QStringList splitOnWhitespace(const QString &text, qsizetype maxSplits = std::numeric_limits<qsizetype>::max(),
                              bool omittingEmpty = true);

} // namespace quillane
