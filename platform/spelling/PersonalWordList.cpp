#include "platform/spelling/PersonalWordList.h"

#include "platform/core/Logging.h"
#include "platform/core/RegularFile.h"
#include "platform/core/RunInBackground.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcWordList, "com.quillane.Spelling", QtInfoMsg)

QByteArray stampOf(int result, const struct stat &status)
{
    if (result != 0)
        return QByteArrayLiteral("-;");
    return QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino)) + ':'
           + QByteArray::number(quint64(status.st_mode)) + ':' + QByteArray::number(qint64(status.st_size)) + ':'
           + QByteArray::number(qint64(status.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qint64(status.st_mtim.tv_nsec)) + ';';
}

QByteArray stampOf(const QString &path)
{
    struct stat status;
    return stampOf(::stat(QFile::encodeName(path).constData(), &status), status);
}

// The lines of one file as enchant takes them: lines that are not UTF-8 skipped, ASCII blanks at
// the end of a line dropped, empty lines and comments (#) skipped. The line is decoded before it is
// trimmed: a byte of a letter's UTF-8 (0x85 ends "ą", 0xA0 ends "à") is no blank.
QSet<QString> wordsOf(QByteArrayView bytes)
{
    QSet<QString> words;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    while (!bytes.isEmpty()) {
        qsizetype end = bytes.indexOf('\n');
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line = bytes.first(end);
        bytes = bytes.sliced(std::min(end + 1, bytes.size()));
        utf8.resetState();
        QString word = utf8.decode(line);
        if (utf8.hasError())
            continue;
        while (!word.isEmpty() && word.back().unicode() < 0x80 && word.back().isSpace())
            word.chop(1);
        if (word.isEmpty() || word.front() == u'#')
            continue;
        words.insert(std::move(word));
    }
    return words;
}

// One file of the list, or nothing when it is missing or no regular file; at most maxReadBytes of
// it, cut after the last whole line.
QSet<QString> readListFile(const QString &path, QByteArray *stamp)
{
    const RegularFile::Read file = RegularFile::read(path, PersonalWordList::maxReadBytes);
    *stamp += file.status ? stampOf(0, *file.status) : stampOf(-1, {});
    if (file.outcome != RegularFile::Read::Outcome::read) {
        if (file.outcome == RegularFile::Read::Outcome::notAFile && !S_ISDIR(file.status->st_mode))
            qCInfo(lcWordList).noquote() << "The personal word list" << logging::privatePath(path)
                                         << "is not a file: its words are not used";
        return {};
    }
    if (file.cut)
        qCInfo(lcWordList).noquote() << "The personal word list" << logging::privatePath(path)
                                     << "is longer than 2 MB: only the words in its first 2 MB are used";
    return wordsOf(file.wholeLines());
}

bool isAllCaps(const QString &word)
{
    return word.toUpper() == word && word.toLower() != word;
}

bool isCapitalised(const QString &word)
{
    return !word.isEmpty() && word.front().isUpper() && word.mid(1).toLower() == word.mid(1);
}

// As enchant matches a word against a list.
bool listed(const QSet<QString> &list, const QString &word)
{
    if (list.isEmpty())
        return false;
    if (list.contains(word))
        return true;
    const QString lower = word.toLower();
    if (isAllCaps(word))
        return list.contains(lower) || list.contains(lower.left(1).toUpper() + lower.mid(1));
    return isCapitalised(word) && list.contains(lower);
}

} // namespace

PersonalWordList::Contents PersonalWordList::read(const QString &folder, const QString &language)
{
    Contents contents;
    contents.words = readListFile(QDir(folder).filePath(language + QStringLiteral(".dic")), &contents.stamp);
    contents.excluded = readListFile(QDir(folder).filePath(language + QStringLiteral(".exc")), &contents.stamp);
    return contents;
}

PersonalWordList::PersonalWordList(const QString &folder, const QString &language, Contents contents)
    : m_folder(folder), m_language(language), m_contents(std::move(contents))
{
    // Made on the worker that read the files, used on the main thread; the watch starts there.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    moveToThread(app->thread());
    QMetaObject::invokeMethod(
        this, [this] { startWatching(); }, Qt::QueuedConnection);
}

PersonalWordList::~PersonalWordList() = default;

QString PersonalWordList::wordsPath() const
{
    return QDir(m_folder).filePath(m_language + QStringLiteral(".dic"));
}

QString PersonalWordList::excludedPath() const
{
    return QDir(m_folder).filePath(m_language + QStringLiteral(".exc"));
}

std::optional<bool> PersonalWordList::contains(const QString &word) const
{
    if (listed(m_added, word))
        return true;
    if (listed(m_contents.excluded, word))
        return false;
    if (listed(m_contents.words, word))
        return true;
    return std::nullopt;
}

void PersonalWordList::startWatching()
{
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        // A program may write the list in place or put a new file in its place; the folder tells
        // of the second, and of a list made where there was none.
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &PersonalWordList::readAgain);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &PersonalWordList::readAgain);
    }
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    for (const QString &path : {m_folder, wordsPath(), excludedPath()}) {
        if (!watched.contains(path) && QFileInfo::exists(path))
            m_watcher->addPath(path);
    }
    // The files may have changed between their reading and the watch.
    if (stampOf(wordsPath()) + stampOf(excludedPath()) != m_contents.stamp)
        readAgain();
}

void PersonalWordList::readAgain()
{
    if (m_reading) {
        m_changedWhileReading = true;
        return;
    }
    m_reading = true;
    // One read at a time already; a read that gets no thread leaves the words as they were.
    runOnOwnThread(
        {}, [folder = m_folder, language = m_language] { return read(folder, language); }, this,
        [this](Contents contents) {
            m_reading = false;
            m_contents = std::move(contents);
            emit reloaded();
            if (std::exchange(m_changedWhileReading, false))
                readAgain();
            else
                startWatching();
        },
        m_contents);
}

Result<void, QString> PersonalWordList::add(const QString &word)
{
    m_added.insert(word);
    if (listed(m_contents.excluded, word)) {
        m_contents.excluded.remove(word);
        dropExcluded(word);
    }
    const QString path = wordsPath();
    const QString error =
        QStringLiteral("The personal word list %1 could not be saved").arg(logging::privatePath(path));
    QDir().mkpath(m_folder);
    // Never waits on a pipe, and writes only a regular file; appended, as enchant appends, so
    // that every other program sees the word too.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return error;
    struct stat status;
    QByteArray line = word.toUtf8() + '\n';
    char last = '\n';
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return error;
    }
    // A last line without its line break would run into the word.
    if (status.st_size > 0 && ::pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n')
        line.prepend('\n');
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    if (::close(fd) != 0 || !written)
        return error;
    return {};
}

// A word added is no longer taken out of the dictionary, as enchant has it; the file is written
// off the main thread, since it may be long.
void PersonalWordList::dropExcluded(const QString &word)
{
    runOnOwnThread(
        {},
        [path = excludedPath(), word] {
            QFile in(path);
            QSaveFile out(path);
            if (!QFileInfo(path).isFile() || !in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
                return false;
            while (!in.atEnd()) {
                const QByteArray line = in.readLine();
                if (QString::fromUtf8(line).trimmed() != word)
                    out.write(line);
            }
            return out.commit();
        },
        this,
        [path = excludedPath()](bool dropped) {
            if (!dropped)
                qCInfo(lcWordList).noquote() << "A word could not be taken out of" << logging::privatePath(path);
        },
        false);
}

} // namespace quillane
