// The URL fuzzer exercises the link grammar, not the matters folder: the matter search reads only
// the file system and gets the matter text after the grammar has done with it, so here it finds
// nothing, keeping the matter search's own dependencies out of the fuzz build.
#include "app/intents/IntentNoteService.h"

namespace quillane {

std::optional<MatterSearchResult> IntentNoteService::uniqueMatter(const QString &, const QUrl &,
                                                                  ParsingPattern::PatternType)
{
    return std::nullopt;
}

} // namespace quillane
