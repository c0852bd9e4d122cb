#include "app/storage/MatterFolderSearch.h"

#include "Vellumcraft/LayoutConstants.h"
#include "Vellumcraft/TextUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/sortkey.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace quillane {

namespace {

QString nameOf(const QUrl &folder)
{
    return QFileInfo(QDir::cleanPath(folder.toLocalFile())).fileName();
}

// Orders names as a file manager does: the user's locale, case and width ignored, runs of digits
// compared by their value, so "2" comes before "10".
class NameCollator
{
public:
    NameCollator()
    {
        // The POSIX locale's collation puts every capital before every small letter; a user
        // without a language setting still expects "apple" before "Banana".
        const QString id = LayoutConstants::currentRegionLocale();
        const bool posix = id.isEmpty() || id == QLatin1String("C") || id == QLatin1String("POSIX")
                           || id.startsWith(QLatin1String("C.")) || id.endsWith(QLatin1String("_POSIX"));
        UErrorCode status = U_ZERO_ERROR;
        m_collator.reset(icu::Collator::createInstance(
            posix ? icu::Locale::getRoot() : icu::Locale(id.toUtf8().constData()), status));
        if (U_FAILURE(status)) {
            m_collator.reset();
            return;
        }
        m_collator->setStrength(icu::Collator::SECONDARY);
        m_collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }

    QByteArray sortKey(const QString &name) const
    {
        if (!m_collator)
            return name.toUtf8();
        const icu::UnicodeString s(reinterpret_cast<const UChar *>(name.utf16()), int32_t(name.size()));
        QByteArray key(int(name.size()) * 4 + 16, Qt::Uninitialized);
        int32_t length = m_collator->getSortKey(s, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
        if (length > key.size()) {
            key.resize(length);
            length = m_collator->getSortKey(s, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
        }
        key.resize(length);
        return key;
    }

private:
    std::unique_ptr<icu::Collator> m_collator;
};

bool isFolderEntry(int dirFd, const dirent *entry)
{
    switch (entry->d_type) {
    case DT_DIR:
        return true;
    case DT_UNKNOWN: {
        struct stat st
        {};
        return ::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    default:
        // Links, even to folders, are not folders here, like everything else that is not one.
        return false;
    }
}

// The names of the visible folders directly inside `root`, in file-manager order. Names, not
// URLs, so a search over thousands of folders builds a URL only for what it returns.
QStringList sortedSubfolderNames(const QString &root)
{
    DIR *dir = ::opendir(QFile::encodeName(root).constData());
    if (!dir)
        return {};
    QStringList names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue; // hidden, and "." and ".."
        if (isFolderEntry(::dirfd(dir), entry))
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);

    const NameCollator collator;
    std::vector<std::pair<QByteArray, qsizetype>> keyed;
    keyed.reserve(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        keyed.emplace_back(collator.sortKey(names[i]), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const auto &k : keyed)
        sorted.append(names[k.second]);
    return sorted;
}

// Reads every name; a large matters folder is shared out among a few threads, since reading a
// name costs far more than listing it and the parser keeps no state.
QList<std::optional<MatterMetadataParser::ParseResult>> parseAll(const QStringList &names,
                                                                 ParsingPattern::PatternType patternType)
{
    QList<std::optional<MatterMetadataParser::ParseResult>> parsed(names.size());
    auto *out = parsed.data(); // each thread fills its own slice; nothing else touches the list
    const auto parseRange = [&names, out, patternType](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            out[i] = MatterFolderSearch::parseFolderName(names.at(i), patternType);
    };
    constexpr qsizetype namesPerThread = 500;
    const qsizetype workers = std::clamp<qsizetype>(
        std::min<qsizetype>(names.size() / namesPerThread, qsizetype(std::thread::hardware_concurrency())), 1, 4);
    const qsizetype chunk = (names.size() + workers - 1) / workers;
    std::vector<std::thread> threads;
    for (qsizetype w = 1; w < workers; ++w)
        threads.emplace_back(parseRange, w * chunk, std::min(names.size(), (w + 1) * chunk));
    parseRange(0, std::min(names.size(), chunk));
    for (std::thread &t : threads)
        t.join();
    return parsed;
}

QString childPath(const QString &root, const QString &name)
{
    return root.endsWith(QLatin1Char('/')) ? root + name : root + QLatin1Char('/') + name;
}

} // namespace

QList<QUrl> MatterFolderSearch::listSubfolders(const QUrl &folder)
{
    const QString root = QDir::cleanPath(folder.toLocalFile());
    QList<QUrl> out;
    for (const QString &name : sortedSubfolderNames(root))
        out.append(QUrl::fromLocalFile(childPath(root, name)));
    return out;
}

std::optional<MatterMetadataParser::ParseResult>
MatterFolderSearch::parseFolderName(const QString &name, ParsingPattern::PatternType patternType)
{
    if (patternType == ParsingPattern::PatternType::simple)
        return std::nullopt;
    MatterMetadataParser::ParseResult result = MatterMetadataParser::parse(name, patternType);
    if (!MatterMetadataParser::isRecognised(result.matterNumber, result.clientName, patternType))
        return std::nullopt;
    // A number alone does not make a matter folder.
    if (!result.clientName && !result.matterType)
        return std::nullopt;
    return result;
}

QList<MatterSearchResult> MatterFolderSearch::search(const QUrl &root, ParsingPattern::PatternType patternType)
{
    const QString rootPath = QDir::cleanPath(root.toLocalFile());
    const QStringList subfolders = sortedSubfolderNames(rootPath);
    const auto parsed = parseAll(subfolders, patternType);
    const qsizetype recognised = std::count_if(parsed.begin(), parsed.end(),
                                               [](const auto &p) { return p.has_value(); });
    const auto resultFor = [](const QString &path, const std::optional<MatterMetadataParser::ParseResult> &p) {
        const QUrl url = QUrl::fromLocalFile(path);
        return p ? MatterSearchResult{url, p->matterNumber, p->clientName, p->matterType}
                 : MatterSearchResult{url, std::nullopt, std::nullopt, std::nullopt};
    };

    // Fewer than half recognised: the root holds groups of matters (one folder per letter, per
    // year...), so look one level down, and never further.
    if (patternType != ParsingPattern::PatternType::simple && 2 * recognised < subfolders.size()) {
        QList<MatterSearchResult> gathered;
        bool foundDeeper = false;
        for (qsizetype i = 0; i < subfolders.size(); ++i) {
            const QString groupPath = childPath(rootPath, subfolders[i]);
            if (parsed[i]) {
                gathered.append(resultFor(groupPath, parsed[i]));
                continue;
            }
            for (const QString &inner : sortedSubfolderNames(groupPath)) {
                if (const auto p = parseFolderName(inner, patternType)) {
                    gathered.append(resultFor(childPath(groupPath, inner), p));
                    foundDeeper = true;
                }
            }
        }
        if (foundDeeper)
            return gathered;
    }

    QList<MatterSearchResult> results;
    results.reserve(subfolders.size());
    for (qsizetype i = 0; i < subfolders.size(); ++i)
        results.append(resultFor(childPath(rootPath, subfolders[i]), parsed[i]));
    return results;
}

std::optional<MatterSearchResult> MatterFolderSearch::uniqueMatter(const QString &text, const QUrl &mattersFolder,
                                                                   ParsingPattern::PatternType patternType)
{
    const QString wanted = text::trimmedWhitespaceAndNewlines(text);
    if (wanted.isEmpty())
        return std::nullopt;
    const QString folded = text::caseFolded(wanted);

    std::optional<MatterSearchResult> match;
    for (const MatterSearchResult &result : search(mattersFolder, patternType)) {
        if (!result.matterNumber || text::caseFolded(*result.matterNumber) != folded)
            continue;
        if (match)
            return std::nullopt; // two folders claim the number: neither is "the" matter
        match = result;
    }
    return match;
}

QString MatterFolderSearch::matterDisplayName(const QUrl &folder, ParsingPattern::PatternType patternType)
{
    const QString name = nameOf(folder);
    if (const auto p = parseFolderName(name, patternType)) {
        if (auto joined = joinedNonEmptyParts({p->matterNumber, p->clientName}))
            return *joined;
    }
    return name;
}

QString MatterFolderSearch::folderDisplayName(const QUrl &folder, ParsingPattern::PatternType patternType)
{
    const QString name = nameOf(folder);
    if (parseFolderName(name, patternType))
        return matterDisplayName(folder, patternType);
    const QString parentPath = QFileInfo(QDir::cleanPath(folder.toLocalFile())).path();
    const QUrl parent = QUrl::fromLocalFile(parentPath);
    if (parentPath != QDir::cleanPath(folder.toLocalFile()) && parseFolderName(nameOf(parent), patternType))
        return matterDisplayName(parent, patternType) + QStringLiteral(" \u203A ") + name;
    return name;
}

std::optional<QString> joinedNonEmptyParts(const QList<std::optional<QString>> &parts)
{
    QStringList kept;
    for (const auto &part : parts) {
        if (!part)
            continue;
        const QString trimmed = text::trimmedBlanksAndTabs(*part);
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QStringLiteral(" \u2013 "));
}

} // namespace quillane
