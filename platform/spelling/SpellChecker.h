#pragma once

#include "platform/core/Result.h"

#include <QString>
#include <QStringList>

namespace quillane {

// Checks the spelling of single words in one language. Main thread only; every call returns at
// once (the dictionary is loaded before a checker is handed out).
class SpellChecker
{
public:
    // Words longer than this pass unchecked: no dictionary holds them, and the checker's time
    // grows with their length (a 150,000-letter word takes a third of a second).
    static constexpr qsizetype maxWordLength = 100;

    virtual ~SpellChecker() = default;

    // The language tag of the dictionary in use ("en_AU"); empty when none could be loaded, and
    // then every word passes.
    virtual QString language() const = 0;

    virtual bool isCorrect(const QString &word) = 0;
    // The dictionary's replacements for a word, best first, at most `limit`.
    virtual QStringList suggestions(const QString &word, int limit) = 0;

    // Puts the word into the user's personal word list, kept across runs. The word passes from
    // now on even when the list could not be saved; the error says why it was not.
    virtual Result<void, QString> addToPersonalDictionary(const QString &word) = 0;
    // The word passes for as long as this checker lives; nothing is saved.
    virtual void ignore(const QString &word) = 0;
};

} // namespace quillane
