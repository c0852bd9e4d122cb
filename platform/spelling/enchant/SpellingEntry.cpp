// The spelling part: enchant, and the providers and dictionaries it opens, are loaded with it when
// a note body is first checked. Everything else it uses comes from the application that loads it.

#include "platform/spelling/SpellingPart.h"
#include "platform/spelling/enchant/EnchantSpellChecker.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT quillane::SpellChecker *quillaneSpellChecker(const QString &localeName)
{
    return new quillane::EnchantSpellChecker(localeName);
}

// The application calls the entry through this type: a change on either side must not compile.
static_assert(std::is_same_v<decltype(&quillaneSpellChecker), quillane::SpellingPart::MakeChecker>);
