/*
 * Reads and writes desktop-entry text, where an Exec argument carries two layers of escaping: the
 * quoting of the argument, and around it the escaping of every string value. Writing applies the
 * quoting first and the string escapes last. Reading goes the other way: readGroup undoes the
 * string escapes, and splitExec then takes that result apart into arguments. The functions keep no
 * state between calls.
 */
#include "platform/desktop/DesktopEntry.h"

#include <QStringDecoder>

namespace quillane {

namespace {

// Works in a single pass, so an escaped backslash followed by "n" yields a backslash and an "n",
// not a line break. An unknown escape keeps its backslash, as does a backslash at the very end.
QString unescapeString(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            out.append(u' ');
            break;
        case 'n':
            out.append(u'\n');
            break;
        case 't':
            out.append(u'\t');
            break;
        case 'r':
            out.append(u'\r');
            break;
        case '\\':
            out.append(u'\\');
            break;
        default:
            out.append(u'\\').append(next);
            break;
        }
    }
    return out;
}

// Characters that make an Exec argument need double quotes.
bool needsQuotes(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // Unquoted, an empty argument would vanish between the spaces around it.
    if (argument.isEmpty())
        return true;
    for (QChar c : argument) {
        if (reserved.contains(c))
            return true;
    }
    return false;
}

} // namespace

std::optional<QMap<QString, QString>> DesktopEntry::readGroup(const QByteArray &contents, const QString &group)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(contents);
    if (decoder.hasError())
        return std::nullopt;

    QMap<QString, QString> keys;
    bool inGroup = false;
    bool found = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Trimming also takes the carriage return off lines that end in CRLF.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Any other header ends the group, while found stays set. If the same group appears
            // again, its new keys are added.
            inGroup = line.mid(1, line.size() - 2) == group;
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without "=" and lines with nothing before it.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        // The value is trimmed before it is unescaped, so a leading space written as \s survives.
        if (!keys.contains(key))
            keys.insert(key, unescapeString(line.mid(eq + 1).trimmed()));
    }
    if (!found)
        return std::nullopt;
    return keys;
}

// For a\b, quoting gives "a\\b" and the string escape then "a\\\\b": four backslashes in the file
// for one in the argument. A "%" is doubled but does not by itself call for quotes.
QString DesktopEntry::quoteExecArgument(const QString &argument)
{
    QString arg = argument;
    arg.replace(u'%', QStringLiteral("%%"));
    if (needsQuotes(argument)) {
        QString quoted;
        for (QChar c : std::as_const(arg)) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted.append(u'\\');
            quoted.append(c);
        }
        arg = u'"' + quoted + u'"';
    }
    // The string-level escape comes on top of the quoting: a backslash is written twice again.
    return escapeString(arg);
}

// Expects a value whose string escapes are already undone. Quoted and bare parts that touch form
// one argument: a"b c"d gives ab cd.
std::optional<QStringList> DesktopEntry::splitExec(const QString &value)
{
    QStringList args;
    QString current;
    bool inQuotes = false;
    // Tells an argument that is empty because it was written "" from a mere gap between spaces.
    bool hasCurrent = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (inQuotes) {
            if (c == u'\\' && i + 1 < value.size()) {
                // Inside quotes a backslash makes the next character literal, so \" does not end
                // them; outside quotes it is an ordinary character.
                current.append(value[++i]);
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                current.append(c);
            }
        } else if (c == u'"') {
            inQuotes = true;
            hasCurrent = true;
        } else if (c == u' ' || c == u'\t') {
            if (hasCurrent)
                args.append(current);
            current.clear();
            hasCurrent = false;
        } else {
            current.append(c);
            hasCurrent = true;
        }
    }
    if (inQuotes)
        return std::nullopt;
    if (hasCurrent)
        args.append(current);
    // Done after splitting, one argument at a time: 50%% becomes 50%, while %u has no doubled sign
    // and stays.
    for (QString &arg : args)
        arg.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

QString DesktopEntry::escapeString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        switch (c.unicode()) {
        case '\\':
            out.append(QStringLiteral("\\\\"));
            break;
        case '\n':
            out.append(QStringLiteral("\\n"));
            break;
        case '\t':
            out.append(QStringLiteral("\\t"));
            break;
        case '\r':
            out.append(QStringLiteral("\\r"));
            break;
        case ' ':
            // Only a space at the front needs this, since readGroup would trim it away; spaces
            // further in are kept as they are.
            out.append(i == 0 ? QStringLiteral("\\s") : QStringLiteral(" "));
            break;
        default:
            out.append(c);
            break;
        }
    }
    return out;
}

} // namespace quillane
