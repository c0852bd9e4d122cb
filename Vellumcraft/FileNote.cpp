/*
 * Derives the texts a note prints from its raw fields, trimming at the point of use and leaving
 * the fields as they are.
 */
#include "Vellumcraft/FileNote.h"

#include "Vellumcraft/TextUtils.h"

namespace quillane {

QString FileNote::typeName() const
{
    // Only emptiness is tested here, so a custom name made of blanks still wins over the type's
    // name.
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
    // A direction without a name is dropped, since it says nothing by itself.
    if (!who || !callDirection)
        return who;
    return *who + QStringLiteral(", ") + callDirection->midSentenceText();
}

QString FileNote::footerPageText(int pageNumber, int pageCount)
{
    if (pageCount < 2)
        return tr("Page 1", "PDF footer single page");
    return tr("Page %1 of %2", "PDF footer page number").arg(pageNumber).arg(pageCount);
}

QString FileNote::amendmentStamp(const QString &dateText, const std::optional<QString> &amendedBy)
{
    const QString name = amendedBy ? text::trimmedWhitespaceAndNewlines(*amendedBy) : QString();
    // Both values go in with one arg call, so a "%2" inside the date text isn't taken for a
    // placeholder.
    if (!name.isEmpty())
        return tr("Amended %1 by %2", "Amendment stamp: date, then who amended").arg(dateText, name);
    return tr("Amended %1", "Amendment stamp: date only").arg(dateText);
}

QString FileNote::durationText(int minutes)
{
    // Qt picks the plural form from the loaded translation; with none loaded, the literal "(s)"
    // stays.
    return tr("%n minute(s)", "Duration in minutes", minutes);
}

} // namespace quillane
