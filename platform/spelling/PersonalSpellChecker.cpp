#include "platform/spelling/PersonalSpellChecker.h"

#include "platform/spelling/PersonalWordList.h"

namespace quillane {

PersonalSpellChecker::PersonalSpellChecker(std::unique_ptr<SpellChecker> dictionary, const QString &folder)
    : m_dictionary(std::move(dictionary))
    , m_list(std::make_unique<PersonalWordList>(folder, m_dictionary->language(),
                                                PersonalWordList::read(folder, m_dictionary->language())))
{
}

PersonalSpellChecker::~PersonalSpellChecker() = default;

QString PersonalSpellChecker::language() const
{
    return m_dictionary->language();
}

bool PersonalSpellChecker::isCorrect(const QString &word)
{
    if (m_ignored.contains(word))
        return true;
    // The dictionary passes a longer word unasked; no list is searched for it either.
    if (word.size() <= SpellChecker::maxWordLength) {
        if (const std::optional<bool> listed = m_list->contains(word))
            return *listed;
    }
    return m_dictionary->isCorrect(word);
}

QStringList PersonalSpellChecker::suggestions(const QString &word, int limit)
{
    return m_dictionary->suggestions(word, limit);
}

Result<void, QString> PersonalSpellChecker::addToPersonalDictionary(const QString &word)
{
    // Words the dictionary passes unasked are not put into a list shared with other programs.
    if (word.isEmpty() || word.size() > SpellChecker::maxWordLength)
        return {};
    return m_list->add(word);
}

void PersonalSpellChecker::ignore(const QString &word)
{
    m_ignored.insert(word);
}

} // namespace quillane
