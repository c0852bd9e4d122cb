/*
 * Answers from one set of accepted words, which adding and ignoring both extend.
 */
#include "tests/support/fakes/FakeSpellChecker.h"

namespace quillane {

FakeSpellChecker::FakeSpellChecker(QStringList words, QString language)
    : m_words(words.begin(), words.end()), m_language(std::move(language))
{
}

bool FakeSpellChecker::isCorrect(const QString &word)
{
    ++m_checks;
    // An empty language accepts every word. Only the asked word is lowered: a listed "paris"
    // accepts "Paris", but a listed "Paris" does not accept "paris".
    return m_language.isEmpty() || m_words.contains(word) || m_words.contains(word.toLower());
}

QStringList FakeSpellChecker::suggestions(const QString &word, int limit)
{
    return m_suggestions.value(word).mid(0, limit);
}

Result<void, QString> FakeSpellChecker::addToPersonalDictionary(const QString &word)
{
    m_words.insert(word);
    m_added.append(word);
    if (!m_addFailure.isEmpty())
        return m_addFailure;
    return {};
}

void FakeSpellChecker::ignore(const QString &word)
{
    m_words.insert(word);
}

void FakeSpellChecker::setSuggestions(const QString &word, QStringList suggestions)
{
    m_suggestions.insert(word, std::move(suggestions));
}

} // namespace quillane
