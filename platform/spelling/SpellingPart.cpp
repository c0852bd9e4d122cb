/*
 * Makes the checker the loader's worker thread asks for: the spelling part's entry supplies one
 * over enchant, and the user's personal words are layered on top. Failing to get the entry costs
 * one log line and yields a checker that accepts everything.
 */
#include "platform/spelling/SpellingPart.h"

#include "platform/spelling/EnchantConfigFolder.h"
#include "platform/spelling/PersonalSpellChecker.h"

#include <QLoggingCategory>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcSpellingPart, "com.quillane.Spelling", QtInfoMsg)

// Reads as a checker without a dictionary: nothing is marked and nothing is offered.
class NoSpellChecker final : public SpellChecker
{
public:
    QString language() const override { return {}; }
    bool isCorrect(const QString &) override { return true; }
    QStringList suggestions(const QString &, int) override { return {}; }
    Result<void, QString> addToPersonalDictionary(const QString &) override { return {}; }
    void ignore(const QString &) override {}
};

} // namespace

std::unique_ptr<SpellChecker> SpellingPart::makeChecker(const QString &localeName, const QStringList &folders)
{
    const auto make = PartLoader::entry<MakeChecker>(QString::fromLatin1(partName), checkerEntry, folders);
    if (!make.ok()) {
        qCInfo(lcSpellingPart).noquote() << "Spelling is not checked:" << make.error();
        return std::make_unique<NoSpellChecker>();
    }
    // The entry hands over an object made with new, so it is owned at once and freed on every
    // path.
    std::unique_ptr<SpellChecker> dictionary(make.value()(localeName));
    if (dictionary->language().isEmpty())
        return dictionary;
    // Enchant is kept from reading the personal list, so without this wrapper the user's added
    // words would be marked.
    return std::make_unique<PersonalSpellChecker>(std::move(dictionary), EnchantConfigFolder::user());
}

} // namespace quillane
