/*
 * Builds the file names of notes and works out the next free number for a date by reading names
 * back from a folder. A name is the date prefix, a number, the type and an optional description,
 * and parseNoteNumber relies on the first two coming in that order. The folder is reached only
 * through a NoteFolderLister, so numbering can run against something other than the real file
 * system. The next number is computed, not reserved: asking twice before a file is written gives
 * the same answer.
 */
#include "Vellumcraft/NoteFileName.h"

#include "Vellumcraft/FileNote.h"
#include "Vellumcraft/LayoutConstants.h"
#include "Vellumcraft/TextUtils.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace quillane {

namespace {

// Both limits count UTF-8 bytes, not characters, so "é" uses two. The first bounds one cleaned
// part, the second the whole name with its extension.
constexpr qsizetype kPartLimitBytes = 200;
constexpr qsizetype kNameLimitBytes = 255;

class SystemFolderLister final : public NoteFolderLister
{
public:
    bool exists(const QString &path) const override
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0;
    }

    Result<QStringList, FolderListingError> visibleEntryNames(const QString &folderPath) const override
    {
        DIR *dir = ::opendir(QFile::encodeName(folderPath).constData());
        if (!dir) {
            // Copied at once, since building the strings below could change errno.
            const int error = errno;
            return FolderListingError{error, folderPath, QString::fromLocal8Bit(std::strerror(error))};
        }
        QStringList names;
        int error = 0;
        for (;;) {
            // readdir reports failure only through errno, and the work done on each entry may
            // leave errno set, so it is cleared right before every call.
            errno = 0;
            const dirent *entry = ::readdir(dir);
            if (!entry) {
                error = errno;
                break;
            }
            // Hidden entries (and "." and "..") start with a full stop.
            if (entry->d_name[0] == '.')
                continue;
            names.append(QFile::decodeName(entry->d_name));
        }
        ::closedir(dir);
        // Names read before a failure are dropped: a partial list could miss the highest number
        // and lead to a duplicate.
        if (error != 0)
            return FolderListingError{error, folderPath, QString::fromLocal8Bit(std::strerror(error))};
        return names;
    }
};

// Matches are deleted, not replaced, so "A/B" becomes "AB".
bool isRemovedFromFileNames(char32_t c)
{
    switch (c) {
    case U'/':
    case U'\\':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
        return true;
    default:
        return text::isControl(c) || text::isFormat(c);
    }
}

} // namespace

const NoteFolderLister &NoteFolderLister::system()
{
    static const SystemFolderLister lister;
    return lister;
}

QString FileNote::datePrefix() const
{
    return datePrefix(createdAt);
}

QString FileNote::datePrefix(const QDateTime &date)
{
    return LayoutConstants::formatDate(date, LayoutConstants::DateFormatStyle::iso);
}

QString FileNote::sanitizeFileNameComponent(const QString &part)
{
    // Unpaired surrogates can't be written to a file name; they become U+FFFD as UTF-8 would.
    QString cleaned = text::removingScalars(text::withValidScalars(part), &isRemovedFromFileNames);
    cleaned = text::trimmedWhitespaceAndNewlines(cleaned);
    // A leading full stop would hide the file.
    qsizetype dots = 0;
    while (dots < cleaned.size() && cleaned.at(dots) == u'.')
        ++dots;
    cleaned.remove(0, dots);
    cleaned = truncatedToUTF8Bytes(cleaned, kPartLimitBytes);
    return cleaned.isEmpty() ? QStringLiteral("Note") : cleaned;
}

// An empty custom type name counts as none. The number has at least two digits: 7 gives "07", 123
// stays "123". When the whole name is too long only the description is shortened; date, number and
// type stay intact.
QString FileNote::fileName(int noteNumber, const QString &extension) const
{
    const QString typePart = sanitizeFileNameComponent(customTypeName && !customTypeName->isEmpty() ? *customTypeName
                                                                                                    : noteType.name());
    const QString number = QString::asprintf("%02d", noteNumber);
    const QString withoutDescription = datePrefix() + u' ' + number + u' ' + typePart + u'.' + extension;

    const QString description = noteDescription ? text::trimmedBlanksAndTabs(*noteDescription) : QString();
    if (description.isEmpty())
        return withoutDescription;

    const QString descriptionPart = sanitizeFileNameComponent(description);
    const QString head = datePrefix() + u' ' + number + u' ' + typePart + QStringLiteral(" - ");
    const QString full = head + descriptionPart + u'.' + extension;
    if (text::utf8Length(full) <= kNameLimitBytes)
        return full;

    // The bytes left for the description; the 1 is the full stop before the extension. With a head
    // of 120 bytes and "md", 255 - 120 - 2 - 1 leaves 132.
    const qsizetype budget = std::max<qsizetype>(0, kNameLimitBytes - text::utf8Length(head)
                                                        - text::utf8Length(extension) - 1);
    // The cut may fall just after a space, which would otherwise stand before the extension.
    const QString shortened = text::trimmedBlanksAndTabs(truncatedToUTF8Bytes(descriptionPart, budget));
    // With no description left, the " - " separator goes too.
    if (shortened.isEmpty())
        return withoutDescription;
    return head + shortened + u'.' + extension;
}

// With the prefix "2026-01-08", "2026-01-08 07 File Note.md" gives 7. Names with another prefix,
// or without a number right after it, give none.
std::optional<int> FileNote::parseNoteNumber(const QString &fileName, const QString &datePrefix)
{
    if (!fileName.startsWith(datePrefix))
        return std::nullopt;
    // The prefix must end at a character boundary: a combining mark on its last digit makes a
    // different character.
    const qsizetype prefixCharacters = text::graphemeCount(datePrefix);
    if (text::graphemePrefix(fileName, prefixCharacters).size() != datePrefix.size())
        return std::nullopt;
    const QString rest = text::trimmedBlanksAndTabs(text::graphemeSuffix(fileName, prefixCharacters));

    QStringList run;
    for (const QString &character : text::graphemes(rest)) {
        if (!text::isNumberCharacter(character))
            break;
        run.append(character);
        // Five or more number characters refuse the name, so the value can't pass 9999 or
        // overflow.
        if (run.size() >= 5)
            return std::nullopt;
    }
    if (run.isEmpty())
        return std::nullopt;
    int value = 0;
    // The whole run is checked, so a number containing other scripts' digits is refused rather
    // than cut to its ASCII part.
    for (const QString &character : run) {
        if (!text::isAsciiDigitCharacter(character))
            return std::nullopt;
        value = value * 10 + (character.at(0).unicode() - u'0');
    }
    return value;
}

// One more than the highest number in use, so gaps stay unfilled: 1, 2 and 5 give 6. A folder that
// doesn't exist yet, or holds no numbered entry, gives 1. A listing failure is returned to the
// caller instead of a guessed number.
Result<int, FolderListingError> FileNote::nextNoteNumber(const QString &datePrefix, const QUrl &folder,
                                                         const QSet<QUrl> &excluded, const NoteFolderLister &lister)
{
    const QString folderPath = QDir::cleanPath(folder.toLocalFile());
    if (!lister.exists(folderPath))
        return 1;

    // Cleaned the same way as the entry paths below, or the excluded files would not match.
    QSet<QString> leftOut;
    leftOut.reserve(excluded.size());
    for (const QUrl &url : excluded)
        leftOut.insert(QDir::cleanPath(url.toLocalFile()));

    Result<QStringList, FolderListingError> names = lister.visibleEntryNames(folderPath);
    if (!names)
        return names.error();

    int highest = 0;
    for (const QString &name : names.value()) {
        if (leftOut.contains(QDir::cleanPath(folderPath + u'/' + name)))
            continue;
        if (const std::optional<int> n = parseNoteNumber(name, datePrefix))
            highest = std::max(highest, *n);
    }
    return highest + 1;
}

} // namespace quillane
