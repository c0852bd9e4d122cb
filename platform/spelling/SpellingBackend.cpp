/*
 * Builds the application's spell checker in layers: a module found in the given folders makes the
 * dictionary checker, which is then wrapped with the user's personal words. When the module's
 * entry cannot be had, a checker that passes every word takes its place.
 */
#include "platform/spelling/SpellingBackend.h"

#include "platform/spelling/EnchantConfigFolder.h"
#include "platform/spelling/PersonalSpellChecker.h"

#include <QLoggingCategory>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcSpellingBackend, "com.quillane.Spelling", QtInfoMsg)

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

std::unique_ptr<SpellChecker> SpellingBackend::makeChecker(const QString &localeName, const QStringList &folders)
{
    const auto entry = BackendModule::entry(QString::fromLatin1(moduleName), checkerEntry, folders);
    if (!entry.ok()) {
        qCInfo(lcSpellingBackend).noquote() << "Spelling is not checked:" << entry.error();
        return std::make_unique<NoSpellChecker>();
    }
    // The cast is unchecked, so the exported function must have exactly the type MakeChecker
    // names. The raw pointer it returns is owned from here on.
    std::unique_ptr<SpellChecker> dictionary(reinterpret_cast<MakeChecker>(entry.value())(localeName));
    // An empty language means no dictionary was loaded; personal lists are named by language, so
    // there is none to add.
    if (dictionary->language().isEmpty())
        return dictionary;
    return std::make_unique<PersonalSpellChecker>(std::move(dictionary), EnchantConfigFolder::user());
}

} // namespace quillane
