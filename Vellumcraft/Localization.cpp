/*
 * Looks up program texts by their English wording and fills placeholders in a format, where
 * sequential "%d" and "%@" take arguments in order and "%2$@" takes one by position.
 */
#include "Vellumcraft/Localization.h"

#include <QCoreApplication>

namespace quillane {

QString translate(const char *english, const char *comment)
{
    // One context for the whole program: the English wording is the key.
    return QCoreApplication::translate("Quillane", english, comment);
}

QString formatLocalized(const QString &format, const QStringList &arguments)
{
    QString out;
    out.reserve(format.size() + 16);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A lone "%" at the very end is copied as it is.
        if (c != u'%' || i + 1 >= format.size()) {
            out.append(c);
            continue;
        }
        const QChar n = format.at(i + 1);
        if (n == u'%') {
            out.append(u'%');
            ++i;
        } else if (n == u'd' || n == u'@') {
            // A placeholder without an argument yields nothing but still uses up its place.
            if (next < arguments.size())
                out.append(arguments.at(next));
            ++next;
            ++i;
        } else if (n.isDigit()) {
            // Positional "%2$@" / "%2$d".
            qsizetype j = i + 1;
            int index = 0;
            // The bound stops reading before `index` can overflow.
            while (j < format.size() && format.at(j).isDigit() && index < 1000)
                index = index * 10 + format.at(j++).digitValue();
            if (j + 1 < format.size() && format.at(j) == u'$' && (format.at(j + 1) == u'd' || format.at(j + 1) == u'@')
                && index >= 1) {
                if (index - 1 < arguments.size())
                    out.append(arguments.at(index - 1));
                // Moves to the closing letter; the loop's own step then passes it. `next` is
                // untouched.
                i = j + 1;
            } else {
                // Just the "%" is written; the digits follow as ordinary characters, so "5%3"
                // stays whole.
                out.append(c);
            }
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace quillane
