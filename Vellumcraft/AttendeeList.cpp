#include "Vellumcraft/AttendeeList.h"

#include "Vellumcraft/TextUtils.h"

#include <QStringView>

#include <algorithm>

namespace quillane::AttendeeList {

namespace {

bool isSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u',' || u == u';' || (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// Whether a comma written straight after the text stays a character of its own. A character
// that is written before the one it belongs to (such as U+0600, a prepended mark) takes it in.
bool endsBeforeAComma(const QString &text)
{
    return text.isEmpty() || text::graphemes(text + u',').constLast() == QLatin1String(",");
}

} // namespace

QStringList split(const QString &text)
{
    QStringList names;
    auto addName = [&](QStringView piece) {
        const QString name = text::trimmedBlanksAndTabs(piece.toString());
        if (!name.isEmpty())
            names << name;
    };
    const bool asciiOnly = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (asciiOnly) {
        // Every ASCII character is one code unit (CR LF splits twice, leaving an empty piece).
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !isSeparator(text.at(i)))
                continue;
            addName(QStringView(text).mid(start, i - start));
            start = i + 1;
        }
        return names;
    }
    // A comma or semicolon is a separator only as a character of its own: with a combining
    // mark it is another character. A line break is one whatever follows (a mark after it
    // forms a character of its own).
    qsizetype start = 0;
    qsizetype at = 0;
    for (const QString &character : text::graphemes(text)) {
        const QChar first = character.at(0);
        if (isSeparator(first) && (character.size() == 1 || (first != u',' && first != u';'))) {
            addName(QStringView(text).mid(start, at - start));
            start = at + character.size();
        }
        at += character.size();
    }
    addName(QStringView(text).mid(start));
    return names;
}

QString asOneName(const QString &name)
{
    QString one = split(name).join(u' ');
    while (!endsBeforeAComma(one)) {
        const qsizetype last = one.size() >= 2 && one.back().isLowSurrogate()
                                       && one.at(one.size() - 2).isHighSurrogate()
                                   ? 2
                                   : 1;
        one = text::trimmedBlanksAndTabs(one.chopped(last));
    }
    return one;
}

} // namespace quillane::AttendeeList
