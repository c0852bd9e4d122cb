/*
 * Makes characters that would act on their surroundings readable as escapes. One loop serves both
 * windows and terminals, which differ only in how a backslash is written; menu text is a separate,
 * later step that touches nothing but "&".
 */
#include "platform/core/VisibleText.h"

namespace quillane {

bool VisibleText::actsOnText(QChar c)
{
    switch (c.unicode()) {
    case 0x061C: // the Arabic letter mark
    case 0x200E: // left-to-right and right-to-left marks
    case 0x200F:
    case 0x2028: // the line and paragraph separators
    case 0x2029:
        return true;
    default:
        // The category covers C0, DEL and C1; the two ranges are the bidirectional embeddings and
        // overrides, and the isolates.
        return c.category() == QChar::Other_Control || (c.unicode() >= 0x202A && c.unicode() <= 0x202E)
               || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
    }
}

namespace {

QString visibleTextWritten(const QString &text, bool backslashDoubled)
{
    QString written;
    written.reserve(text.size());
    // Goes by UTF-16 unit: the halves of a surrogate pair are not controls, so they pass through
    // unchanged and stay together.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            written += backslashDoubled ? QLatin1String("\\\\") : QLatin1String("\\");
            break;
        case u'\t':
            written += QLatin1String("\\t");
            break;
        case u'\n':
            written += QLatin1String("\\n");
            break;
        case u'\r':
            written += QLatin1String("\\r");
            break;
        default:
            if (!VisibleText::actsOnText(c))
                written += c;
            else if (c.unicode() < 0x80)
                written += QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'));
            else
                written += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        }
    }
    return written;
}

} // namespace

QString VisibleText::of(const QString &text)
{
    return visibleTextWritten(text, false);
}

QString VisibleText::inTerminal(const QString &text)
{
    return visibleTextWritten(text, true);
}

QString VisibleText::inMenu(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace quillane
