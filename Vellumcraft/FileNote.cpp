#include "Vellumcraft/FileNote.h"

#include "Vellumcraft/Localization.h"
#include "Vellumcraft/TextUtils.h"

namespace quillane {

QString FileNote::typeName() const
{
    if (customTypeName && !customTypeName->isEmpty())
        return *customTypeName;
    return noteType.name();
}

QStringList FileNote::trimmedAttendees() const
{
    QStringList out;
    for (const QString &a : attendees) {
        const QString t = text::trimmedWhitespaceAndNewlines(a);
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

std::optional<QString> FileNote::trimmedCounterparty() const
{
    if (!counterparty)
        return std::nullopt;
    const QString t = text::trimmedWhitespaceAndNewlines(*counterparty);
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

std::optional<QString> FileNote::counterpartyWithDirection() const
{
    const std::optional<QString> who = trimmedCounterparty();
    if (!who || !callDirection)
        return who;
    return *who + QStringLiteral(", ") + callDirection->midSentenceText();
}

QString FileNote::footerPageText(int pageNumber, int pageCount)
{
    if (pageCount < 2)
        return translate("Page 1", "PDF footer single page");
    return formatLocalized(translate("Page %d of %d", "PDF footer page number"),
                           {QString::number(pageNumber), QString::number(pageCount)});
}

QString FileNote::amendmentStamp(const QString &dateText, const std::optional<QString> &amendedBy)
{
    const QString name = amendedBy ? text::trimmedWhitespaceAndNewlines(*amendedBy) : QString();
    if (!name.isEmpty())
        return formatLocalized(translate("Amended %@ by %@", "Amendment stamp: date, then who amended"),
                               {dateText, name});
    return formatLocalized(translate("Amended %@", "Amendment stamp: date only"), {dateText});
}

QString FileNote::durationText(int minutes)
{
    if (minutes == 1)
        return translate("1 minute", "Duration of exactly one minute");
    return formatLocalized(translate("%d minutes", "Duration in minutes"), {QString::number(minutes)});
}

} // namespace quillane
