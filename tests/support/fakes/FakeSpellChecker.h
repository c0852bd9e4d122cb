#pragma once

#include "platform/spelling/SpellChecker.h"

#include <QHash>
#include <QSet>

namespace quillane {

// A checker over a fixed word list, for tests: a word passes when the list holds it, its
// lower-case form, or it was added or ignored. Suggestions are set per word; adding can be told
// to fail. Counts the words it was asked about.
class FakeSpellChecker final : public SpellChecker
{
public:
    explicit FakeSpellChecker(QStringList words, QString language = QStringLiteral("en_AU"));

    QString language() const override { return m_language; }
    bool isCorrect(const QString &word) override;
    QStringList suggestions(const QString &word, int limit) override;
    Result<void, QString> addToPersonalDictionary(const QString &word) override;
    void ignore(const QString &word) override;

    void setSuggestions(const QString &word, QStringList suggestions);
    // Every later add keeps the word for this run and answers this error (empty: succeed again).
    void setAddFailure(const QString &error) { m_addFailure = error; }

    QStringList added() const { return m_added; }
    int checkCount() const { return m_checks; }

private:
    QSet<QString> m_words;
    QString m_language;
    QHash<QString, QStringList> m_suggestions;
    QStringList m_added;
    QString m_addFailure;
    int m_checks = 0;
};

} // namespace quillane
