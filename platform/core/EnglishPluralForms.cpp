/*
 * Fills in the "(s)" of counted English texts through a translator installed on the application.
 */
#include "platform/core/EnglishPluralForms.h"

#include <QCoreApplication>

namespace quillane {

QString EnglishPluralForms::translate(const char *, const char *sourceText, const char *, int n) const
{
    static constexpr QLatin1StringView kEnding("(s)");
    // A null string tells Qt to go on looking elsewhere; a negative count means none was given.
    if (n < 0 || !sourceText)
        return {};
    QString text = QString::fromUtf8(sourceText);
    if (!text.contains(kEnding))
        return {};
    return text.replace(kEnding, n == 1 ? QString() : QStringLiteral("s"));
}

void EnglishPluralForms::install()
{
    static EnglishPluralForms *installed = nullptr;
    if (installed)
        return;
    // The application must exist by now, as it becomes the parent.
    installed = new EnglishPluralForms(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
}

} // namespace quillane
