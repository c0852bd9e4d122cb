#pragma once

#include "platform/core/PartLoader.h"
#include "platform/spelling/SpellChecker.h"

#include <memory>

namespace quillane {

// The enchant spell checker, from the spelling part (enchant, its providers and their
// dictionaries), which is loaded when a note body is first checked.
class SpellingPart
{
public:
    // What the part exports: the checker with the dictionary that best fits a locale.
    using MakeChecker = SpellChecker *(*)(const QString &localeName);
    static constexpr const char *partName = "spelling";
    static constexpr const char *checkerEntry = "quillaneSpellChecker";

    // The part's checker for `localeName` ("en_AU") with the user's personal word list; without
    // the part, a checker with no language that passes every word, as one without a dictionary
    // does. Loading takes long enough to be seen: call it off the main thread.
    static std::unique_ptr<SpellChecker> makeChecker(const QString &localeName,
                                                     const QStringList &folders = PartLoader::defaultFolders());
};

} // namespace quillane
