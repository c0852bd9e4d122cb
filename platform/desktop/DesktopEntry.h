#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

// The small part of the freedesktop desktop-entry format that our files need: reading the keys of
// one group, and quoting a program and its arguments for an Exec line.
class DesktopEntry
{
public:
    // The keys of the group (e.g. "Desktop Entry"), with string escapes (\s \n \t \r \\) undone.
    // Absent when the text has no such group or is not UTF-8 text. Localised keys ("Name[de]") are
    // kept as they stand; a later duplicate key is ignored.
    static std::optional<QMap<QString, QString>> readGroup(const QByteArray &contents, const QString &group);

    // One argument of an Exec line, quoted when it needs to be and escaped for the string level, so
    // that any path (spaces, quotes, backslashes, "%") reaches the program unchanged.
    static QString quoteExecArgument(const QString &argument);
    // The arguments of an Exec value, quotes undone (field codes such as %u stay as they are);
    // absent when the quoting is broken.
    static std::optional<QStringList> splitExec(const QString &value);

    // Escapes a value of type string (\\, \n, \t, \r; a leading space as \s).
    static QString escapeString(const QString &value);
};

} // namespace quillane
