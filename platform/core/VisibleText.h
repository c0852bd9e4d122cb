#pragma once

#include <QChar>
#include <QString>

namespace quillane {

// A text from outside (a folder's or a file's name, above all) as it is shown to the user: in a
// terminal, a menu, a window title or a toast. A folder may be named with anything but "/" and NUL:
// a line break in the name would start another line, an escape character drive a terminal or show
// as a box, and a bidirectional control turn the rest of the line around.
class VisibleText
{
public:
    // A character that would move the cursor, drive a terminal, turn the text around or break the
    // line where it is shown: the controls (C0, DEL, C1, U+0085 among them), the bidirectional
    // controls and the line and paragraph separators.
    static bool actsOnText(QChar c);

    // `text` with each of those characters written as a C escape ("\n", "\x1b", "\u202e"), as a
    // window, a menu, a title or a toast shows it. A backslash stays as the name has it: doubled, it
    // would show a name other than the one on the disk, and the user's own text with it.
    static QString of(const QString &text);

    // `of` with the backslash written "\\" too, for a terminal: there a name can be told from one
    // that spells such an escape, and `printf '%b'` gives it back.
    static QString inTerminal(const QString &text);

    // `text`, already visible, for a menu item, where a lone "&" would mark the next character as the
    // item's key and vanish: firms are often named "Smith & Jones".
    static QString inMenu(QString text);
};

} // namespace quillane
