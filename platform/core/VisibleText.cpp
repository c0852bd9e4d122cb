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
        return c.category() == QChar::Other_Control || (c.unicode() >= 0x202A && c.unicode() <= 0x202E)
               || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
    }
}

QString VisibleText::of(const QString &text)
{
    QString written;
    written.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            written += QLatin1String("\\\\");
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
            if (!actsOnText(c))
                written += c;
            else if (c.unicode() < 0x80)
                written += QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'));
            else
                written += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        }
    }
    return written;
}

QString VisibleText::inMenu(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace quillane
