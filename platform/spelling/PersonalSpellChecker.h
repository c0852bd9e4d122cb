#pragma once

#include "platform/spelling/SpellChecker.h"

#include <QSet>

#include <memory>

namespace quillane {

class PersonalWordList;

// A dictionary's checker with the user's personal word list of its language: a word the list
// holds passes, one it takes out is marked, and "Add to Dictionary" appends to it. The list is
// read off the main thread (PersonalWordList), so that checking a word never waits for it.
class PersonalSpellChecker final : public SpellChecker
{
public:
    // Reads the list of `dictionary`'s language in the enchant folder `folder` before answering:
    // make it off the main thread, as the dictionary is made.
    PersonalSpellChecker(std::unique_ptr<SpellChecker> dictionary, const QString &folder);
    ~PersonalSpellChecker() override;

    PersonalWordList &wordList() const { return *m_list; }

    QString language() const override;
    bool isCorrect(const QString &word) override;
    QStringList suggestions(const QString &word, int limit) override;
    Result<void, QString> addToPersonalDictionary(const QString &word) override;
    void ignore(const QString &word) override;

private:
    std::unique_ptr<SpellChecker> m_dictionary;
    std::unique_ptr<PersonalWordList> m_list;
    QSet<QString> m_ignored;
};

} // namespace quillane
