#pragma once

#include "platform/spelling/SpellChecker.h"

#include <QByteArrayView>
#include <QStringList>

#include <optional>

struct str_enchant_broker;
struct str_enchant_dict;

namespace quillane {

// Spelling through enchant, with the dictionary that best fits a locale. Loading takes tens of
// milliseconds (the providers' modules and the dictionary): make it off the main thread. Enchant
// never sees the user's personal word list (EnchantConfigFolder): PersonalSpellChecker answers
// for it, and a word "added" here only passes for as long as the checker lives.
class EnchantSpellChecker final : public SpellChecker
{
public:
    // `localeName` as QLocale names it ("en_AU"). Without a dictionary for it or for English the
    // checker passes every word and says so in one log line.
    explicit EnchantSpellChecker(const QString &localeName);
    ~EnchantSpellChecker() override;

    EnchantSpellChecker(const EnchantSpellChecker &) = delete;
    EnchantSpellChecker &operator=(const EnchantSpellChecker &) = delete;

    // The dictionary for a locale among those installed: the locale's own, then another of its
    // language (en_AU before en_GB before en_US for an Australian locale, whose nearest
    // neighbour is British spelling), then US English; none when none of these is installed.
    static std::optional<QString> chooseLanguage(const QString &localeName, const QStringList &installed);

    // The word count a hunspell word list's first line gives, read as hunspell reads it: a
    // byte-order mark and blanks before the digits are stepped over and anything after them is
    // ignored. A line with no digits first (a blank line, a comment) gives none: hunspell does not
    // look further, and the dictionary then holds no words.
    static std::optional<qlonglong> wordCount(QByteArrayView firstLine);

    QString language() const override;
    bool isCorrect(const QString &word) override;
    QStringList suggestions(const QString &word, int limit) override;
    Result<void, QString> addToPersonalDictionary(const QString &word) override;
    void ignore(const QString &word) override;

private:
    str_enchant_broker *m_broker = nullptr;
    str_enchant_dict *m_dict = nullptr;
    QString m_language;
};

} // namespace quillane
