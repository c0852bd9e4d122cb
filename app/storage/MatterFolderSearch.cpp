#include "app/storage/MatterFolderSearch.h"

#include "app/storage/ParallelSlices.h"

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

namespace quillane {

namespace {

// Below this many names a second thread costs more than it saves.
constexpr qsizetype namesPerThread = 500;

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

    // A collator of its own for each thread that makes keys.
    NameCollator(const NameCollator &other) : m_collator(other.m_collator ? other.m_collator->clone() : nullptr) {}
    NameCollator &operator=(const NameCollator &) = delete;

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
    std::vector<std::pair<QByteArray, qsizetype>> keyed(size_t(names.size()));
    ParallelSlices::run(names.size(), namesPerThread, [&](qsizetype from, qsizetype to) {
        const NameCollator own(collator);
        for (qsizetype i = from; i < to; ++i)
            keyed[size_t(i)] = {own.sortKey(names.at(i)), i};
    });
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const auto &k : keyed)
        sorted.append(names[k.second]);
    return sorted;
}

QString childPath(const QString &root, const QString &name)
{
    return root.endsWith(QLatin1Char('/')) ? root + name : root + QLatin1Char('/') + name;
}

// One folder of a listing as the search gives it, and whether its name was recognised.
struct ReadFolder
{
    MatterSearchResult result;
    bool recognised = false;
};

// Reads every name and makes every result: a large matters folder is shared out among a few
// threads, since reading a name and making its URL cost far more than listing it.
QList<ReadFolder> readFolders(const QString &parent, const QStringList &names, ParsingPattern::PatternType patternType)
{
    QList<ReadFolder> read(names.size());
    ReadFolder *out = read.data(); // detached once here; each slice then fills only its own items
    ParallelSlices::run(names.size(), namesPerThread, [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            ReadFolder &folder = out[i];
            folder.result.url = QUrl::fromLocalFile(childPath(parent, names.at(i)));
            if (const auto p = MatterFolderSearch::parseFolderName(names.at(i), patternType)) {
                folder.result.matterNumber = p->matterNumber;
                folder.result.clientName = p->clientName;
                folder.result.matterType = p->matterType;
                folder.recognised = true;
            }
        }
    });
    return read;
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
    QList<ReadFolder> subfolders = readFolders(rootPath, sortedSubfolderNames(rootPath), patternType);
    const qsizetype recognised = std::count_if(subfolders.begin(), subfolders.end(),
                                               [](const ReadFolder &f) { return f.recognised; });

    // Fewer than half recognised: the root holds groups of matters (one folder per letter, per
    // year...), so look one level down, and never further.
    if (patternType != ParsingPattern::PatternType::simple && 2 * recognised < subfolders.size()) {
        QList<MatterSearchResult> gathered;
        bool foundDeeper = false;
        for (const ReadFolder &group : std::as_const(subfolders)) {
            if (group.recognised) {
                gathered.append(group.result);
                continue;
            }
            const QString groupPath = QDir::cleanPath(group.result.url.toLocalFile());
            for (const ReadFolder &inner : readFolders(groupPath, sortedSubfolderNames(groupPath), patternType)) {
                if (inner.recognised) {
                    gathered.append(inner.result);
                    foundDeeper = true;
                }
            }
        }
        if (foundDeeper)
            return gathered;
    }

    QList<MatterSearchResult> results;
    results.reserve(subfolders.size());
    for (ReadFolder &folder : subfolders)
        results.append(std::move(folder.result));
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
