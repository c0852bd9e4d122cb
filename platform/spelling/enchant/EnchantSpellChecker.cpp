#include "platform/spelling/enchant/EnchantSpellChecker.h"

#include "platform/spelling/EnchantConfigFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <enchant.h>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcSpelling, "com.quillane.Spelling", QtInfoMsg)

QString languageOf(const QString &tag)
{
    return tag.section(u'_', 0, 0).section(u'-', 0, 0);
}

QStringList installedDictionaries(EnchantBroker *broker)
{
    QStringList tags;
    enchant_broker_list_dicts(
        broker,
        [](const char *tag, const char *, const char *, const char *, void *data) {
            static_cast<QStringList *>(data)->append(QString::fromUtf8(tag));
        },
        &tags);
    return tags;
}

QString providerOf(EnchantDict *dict)
{
    QString provider;
    enchant_dict_describe(
        dict,
        [](const char *, const char *name, const char *, const char *, void *data) {
            *static_cast<QString *>(data) = QString::fromUtf8(name);
        },
        &provider);
    return provider;
}

// Where enchant's hunspell provider finds a dictionary: the user's own folder first.
QString hunspellWordList(const QString &tag)
{
    QStringList folders{EnchantConfigFolder::user() + QStringLiteral("/hunspell")};
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + QStringLiteral("/hunspell") << data + QStringLiteral("/myspell")
                << data + QStringLiteral("/myspell/dicts");
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(tag + QStringLiteral(".dic"));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// enchant loads a hunspell dictionary whatever its files hold, and an empty or damaged one then
// rejects every word. A word list starts with its word count and has its affix file beside it.
bool isReadableHunspellDictionary(const QString &dicPath)
{
    QFile dic(dicPath);
    if (!dic.open(QIODevice::ReadOnly))
        return false;
    const std::optional<qlonglong> words = EnchantSpellChecker::wordCount(dic.readLine(64));
    QString affPath = dicPath;
    affPath.replace(affPath.size() - 4, 4, QStringLiteral(".aff"));
    QFile aff(affPath);
    return words && *words > 0 && aff.open(QIODevice::ReadOnly);
}

} // namespace

std::optional<qlonglong> EnchantSpellChecker::wordCount(QByteArrayView firstLine)
{
    // Debian's British list is saved with a byte-order mark, which hunspell steps over.
    if (firstLine.startsWith("\xEF\xBB\xBF"))
        firstLine = firstLine.sliced(3);
    qsizetype at = 0;
    while (at < firstLine.size() && (firstLine[at] == ' ' || firstLine[at] == '\t'))
        ++at;
    const qsizetype digitsFrom = at;
    while (at < firstLine.size() && firstLine[at] >= '0' && firstLine[at] <= '9' && at - digitsFrom < 18)
        ++at;
    if (at == digitsFrom)
        return std::nullopt;
    return firstLine.sliced(digitsFrom, at - digitsFrom).toLongLong();
}

std::optional<QString> EnchantSpellChecker::chooseLanguage(const QString &localeName, const QStringList &installed)
{
    const QString us = QStringLiteral("en_US");
    const QString british = QStringLiteral("en_GB");
    const QString wanted = localeName.section(u'.', 0, 0).section(u'@', 0, 0);
    if (!wanted.isEmpty() && installed.contains(wanted))
        return wanted;
    // Another dictionary of the same language with a territory; British before the others for
    // English, US last since it is also the answer when nothing of the language fits.
    const QString language = languageOf(wanted);
    QStringList sameLanguage;
    for (const QString &tag : installed) {
        if (!language.isEmpty() && tag != language && languageOf(tag) == language && tag != us)
            sameLanguage.append(tag);
    }
    std::sort(sameLanguage.begin(), sameLanguage.end(), [&](const QString &a, const QString &b) {
        if ((a == british) != (b == british))
            return a == british;
        return a < b;
    });
    if (!sameLanguage.isEmpty())
        return sameLanguage.first();
    if (installed.contains(us))
        return us;
    return std::nullopt;
}

EnchantSpellChecker::EnchantSpellChecker(const QString &localeName)
{
    std::optional<QString> tag;
    {
        // Enchant would read the user's personal word list here, and again inside the check of a
        // word whenever the file changes: it sees the rest of the user's folder only.
        const EnchantConfigFolder::Redirect redirect;
        m_broker = enchant_broker_init();
        if (!m_broker) {
            qCInfo(lcSpelling) << "Spelling is not checked: the spelling library did not start";
            return;
        }
        tag = chooseLanguage(localeName, installedDictionaries(m_broker));
        if (tag) {
            const QByteArray tagBytes = tag->toUtf8();
            // The hunspell dictionaries are the ones installed with the application; other
            // providers only when they are missing.
            enchant_broker_set_ordering(m_broker, tagBytes.constData(), "hunspell,nuspell,aspell,myspell");
            m_dict = enchant_broker_request_dict(m_broker, tagBytes.constData());
        }
    }
    if (m_dict && providerOf(m_dict) == QLatin1String("hunspell")) {
        const QString wordList = hunspellWordList(*tag);
        if (!wordList.isEmpty() && !isReadableHunspellDictionary(wordList)) {
            qCInfo(lcSpelling).noquote() << "Spelling is not checked: the dictionary" << *tag << "cannot be read";
            enchant_broker_free_dict(m_broker, m_dict);
            m_dict = nullptr;
            return;
        }
    }
    if (!m_dict) {
        const char *error = enchant_broker_get_error(m_broker);
        qCInfo(lcSpelling).noquote() << "Spelling is not checked: no dictionary for" << localeName
                                     << (error ? QStringLiteral("(%1)").arg(QString::fromUtf8(error)) : QString());
        return;
    }
    m_language = *tag;
}

EnchantSpellChecker::~EnchantSpellChecker()
{
    if (m_dict)
        enchant_broker_free_dict(m_broker, m_dict);
    if (m_broker)
        enchant_broker_free(m_broker);
}

QString EnchantSpellChecker::language() const
{
    return m_language;
}

bool EnchantSpellChecker::isCorrect(const QString &word)
{
    if (!m_dict || word.isEmpty() || word.size() > maxWordLength)
        return true;
    const QByteArray utf8 = word.toUtf8();
    // A negative answer is the checker failing on the word, which is no reason to mark it.
    return enchant_dict_check(m_dict, utf8.constData(), utf8.size()) <= 0;
}

QStringList EnchantSpellChecker::suggestions(const QString &word, int limit)
{
    QStringList out;
    if (!m_dict || word.isEmpty() || word.size() > maxWordLength || limit <= 0)
        return out;
    const QByteArray utf8 = word.toUtf8();
    size_t count = 0;
    char **list = enchant_dict_suggest(m_dict, utf8.constData(), utf8.size(), &count);
    for (size_t i = 0; list && i < count && out.size() < limit; ++i)
        out.append(QString::fromUtf8(list[i]));
    if (list)
        enchant_dict_free_string_list(m_dict, list);
    return out;
}

Result<void, QString> EnchantSpellChecker::addToPersonalDictionary(const QString &word)
{
    ignore(word);
    return {};
}

void EnchantSpellChecker::ignore(const QString &word)
{
    if (!m_dict || word.isEmpty() || word.size() > maxWordLength)
        return;
    const QByteArray utf8 = word.toUtf8();
    enchant_dict_add_to_session(m_dict, utf8.constData(), utf8.size());
}

} // namespace quillane
