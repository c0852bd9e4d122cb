#include "platform/desktop/PlasmaDesktopShortcuts.h"

#include "platform/core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcPlasmaShortcuts, "com.quillane.DesktopShortcuts", QtInfoMsg)

// At most kMaxFileBytes of the file; none when it can't be read or isn't a regular file.
std::optional<QByteArray> readCapped(const QString &path)
{
    const RegularFile::Read file = RegularFile::read(path, DesktopShortcuts::kMaxFileBytes);
    switch (file.outcome) {
    case RegularFile::Read::Outcome::read:
        break;
    case RegularFile::Read::Outcome::notAFile:
        qCInfo(lcPlasmaShortcuts, "No Plasma shortcuts to check: %s is not a regular file", qUtf8Printable(path));
        return std::nullopt;
    case RegularFile::Read::Outcome::missing:
    case RegularFile::Read::Outcome::unreadable:
        qCInfo(lcPlasmaShortcuts, "No Plasma shortcuts to check: %s", qUtf8Printable(file.error));
        return std::nullopt;
    }
    if (file.cut)
        qCInfo(lcPlasmaShortcuts, "The Plasma shortcuts file is over %lld bytes: only its start is read",
               static_cast<long long>(DesktopShortcuts::kMaxFileBytes));
    return file.wholeLines();
}

// KConfig's escapes undone. An escaped list separator keeps its backslash for the list split that
// follows, and an escape KConfig doesn't know stays as written, as KConfig leaves it.
QByteArray unescaped(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const char next = text[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x':
            if (i + 2 < text.size() && std::isxdigit(uchar(text[i + 1])) && std::isxdigit(uchar(text[i + 2]))) {
                out += QByteArray::fromHex(text.sliced(i + 1, 2).toByteArray());
                i += 2;
                break;
            }
            [[fallthrough]];
        default:
            out += '\\';
            out += next;
        }
    }
    return out;
}

} // namespace

PlasmaDesktopShortcuts::PlasmaDesktopShortcuts(QString path) : m_path(std::move(path)) {}

QString PlasmaDesktopShortcuts::userFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/kglobalshortcutsrc");
}

QList<HotKeyCombination> PlasmaDesktopShortcuts::heldCombinations() const
{
    const std::optional<QByteArray> contents = readCapped(m_path);
    return contents ? parseContents(*contents) : QList<HotKeyCombination>();
}

QStringList PlasmaDesktopShortcuts::entryValue(QByteArrayView value)
{
    const QString text = QString::fromUtf8(unescaped(value));
    // A list as KConfig writes one: items apart at commas, a backslash keeps the character after it.
    QStringList items;
    QString item;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\') {
            // A backslash that ends the value quotes nothing and is dropped, as KConfig drops it.
            if (++i < text.size())
                item += text.at(i);
        } else if (c == u',') {
            items.append(item);
            item.clear();
        } else {
            item += c;
        }
    }
    items.append(item);
    return items;
}

QList<HotKeyCombination> PlasmaDesktopShortcuts::parseContents(const QByteArray &contents)
{
    QList<HotKeyCombination> held;
    int lineNumber = 0;
    int entries = 0;
    bool longLines = false;
    // The first line of each fault is logged; a damaged file must not flood the log line by line.
    int notEntries = 0;
    int notShortcuts = 0;
    for (qsizetype start = 0; start < contents.size();) {
        qsizetype end = contents.indexOf('\n', start);
        if (end < 0)
            end = contents.size();
        const QByteArrayView raw = QByteArrayView(contents).sliced(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (raw.size() > kMaxLineBytes) {
            if (!longLines)
                qCInfo(lcPlasmaShortcuts, "Ignoring the Plasma shortcuts' lines over %lld bytes, the first at line %d",
                       static_cast<long long>(kMaxLineBytes), lineNumber);
            longLines = true;
            continue;
        }
        const QByteArrayView line = raw.trimmed();
        if (line.isEmpty() || line.front() == '#' || line.front() == '[')
            continue;
        const qsizetype equals = line.indexOf('=');
        const QByteArrayView action = equals < 0 ? QByteArrayView() : line.first(equals).trimmed();
        if (action.isEmpty()) {
            if (notEntries++ == 0)
                qCInfo(lcPlasmaShortcuts, "Ignoring line %d of the Plasma shortcuts: not an entry", lineNumber);
            continue;
        }
        if (++entries > kMaxEntries) {
            qCInfo(lcPlasmaShortcuts, "The Plasma shortcuts hold over %d entries: those from line %d on are not read",
                   kMaxEntries, lineNumber);
            break;
        }
        // The component's own name, not a shortcut.
        if (action == "_k_friendly_name")
            continue;
        // Only the first item is in force; the second is the default the user may have replaced.
        const QString active = entryValue(line.sliced(equals + 1).trimmed()).constFirst();
        if (active.isEmpty() || active == QLatin1String("none"))
            continue;
        for (const QString &shortcut : active.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
            if (shortcut == QLatin1String("none"))
                continue;
            const auto combination = parseShortcut(shortcut);
            if (!combination) {
                if (notShortcuts++ == 0)
                    qCInfo(lcPlasmaShortcuts, "Ignoring line %d of the Plasma shortcuts: \"%s\" is not a shortcut",
                           lineNumber, qUtf8Printable(shortcut.left(80)));
                continue;
            }
            if (combination->keysym != 0 && !held.contains(*combination))
                held.append(*combination);
        }
    }
    if (notEntries > 1 || notShortcuts > 1)
        qCInfo(lcPlasmaShortcuts, "Ignored %d more lines of the Plasma shortcuts that are not entries or shortcuts",
               std::max(notEntries - 1, 0) + std::max(notShortcuts - 1, 0));
    return held;
}

std::unique_ptr<QObject> PlasmaDesktopShortcuts::watchChanges(std::function<void()> changed) const
{
    auto watcher = std::make_unique<QFileSystemWatcher>();
    const QString path = m_path;
    const QString folder = QFileInfo(path).absolutePath();
    // What the file was when last looked at: a change in the folder that leaves it alone (another
    // program's settings saved beside it) is no change to it.
    struct Seen
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified = {};
        bool operator==(const Seen &o) const
        {
            return exists == o.exists && device == o.device && inode == o.inode && size == o.size
                   && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
        }
    };
    const auto look = [path] {
        Seen seen;
        struct stat st = {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            seen = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        return seen;
    };
    auto last = std::make_shared<Seen>(look());
    QFileSystemWatcher *raw = watcher.get();
    const auto check = [raw, path, look, last, changed = std::move(changed)] {
        // A file replaced by a rename is no longer the one watched.
        if (!raw->files().contains(path) && QFileInfo::exists(path))
            raw->addPath(path);
        const Seen now = look();
        if (now == *last)
            return;
        *last = now;
        changed();
    };
    QObject::connect(raw, &QFileSystemWatcher::fileChanged, raw, check);
    QObject::connect(raw, &QFileSystemWatcher::directoryChanged, raw, check);
    if (QFileInfo::exists(folder))
        raw->addPath(folder);
    if (QFileInfo::exists(path))
        raw->addPath(path);
    return watcher;
}

std::optional<HotKeyCombination> PlasmaDesktopShortcuts::parseShortcut(const QString &shortcut)
{
    const QKeySequence sequence = QKeySequence::fromString(shortcut, QKeySequence::PortableText);
    if (sequence.isEmpty())
        return std::nullopt;
    for (int i = 0; i < sequence.count(); ++i)
        if (sequence[i].key() == Qt::Key_unknown)
            return std::nullopt;
    HotKeyCombination combination;
    // A chord of several presses never takes a single combination away.
    if (sequence.count() > 1)
        return combination;
    const QKeyCombination pressed = sequence[0];
    const Qt::KeyboardModifiers flags = pressed.keyboardModifiers();
    if (flags & Qt::ControlModifier)
        combination.modifiers |= HotKeyModifier::Control;
    if (flags & Qt::AltModifier)
        combination.modifiers |= HotKeyModifier::Alt;
    if (flags & Qt::ShiftModifier)
        combination.modifiers |= HotKeyModifier::Shift;
    if (flags & Qt::MetaModifier)
        combination.modifiers |= HotKeyModifier::Super;
    const int key = pressed.key();
    // Qt's codes of the printable ASCII keys (Space among them) are their upper-case characters;
    // X's keysyms the lower-case.
    if (key >= 0x20 && key < 0x7f && !(flags & (Qt::KeypadModifier | Qt::GroupSwitchModifier)))
        combination.keysym = QChar(key).toLower().unicode();
    return combination;
}

} // namespace quillane
