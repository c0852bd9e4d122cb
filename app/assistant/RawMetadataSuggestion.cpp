/*
 * Turns a model's loosely structured metadata answer into values a note can take. validated() puts
 * each field through a test of its own and leaves out what fails, so one bad value does not cost
 * the others. Note types are looked up in the list the caller offers, so the result can carry just
 * an id from that list, and names of people go through the placeholder test before they are kept.
 */
#include "app/assistant/RawMetadataSuggestion.h"

#include "app/assistant/NoteAssistant.h"

#include "Vellumcraft/AttendeeList.h"
#include "Vellumcraft/TextUtils.h"

namespace quillane {

namespace {

// Names from one answer are bounded so that a runaway model cannot flood the attendees field.
constexpr int kMaxAttendees = 100;

// Tries the text as an id first and as a folded type name second, so either form of answer finds
// its type. An id that matches no offered type falls through to the name comparison. When two
// types fold to the same name, the first in the list wins.
std::optional<QUuid> matchNoteType(const std::optional<QString> &raw, const QList<NoteType> &noteTypes)
{
    if (!raw)
        return std::nullopt;
    const QString name = text::trimmedWhitespaceAndNewlines(*raw);
    if (name.isEmpty())
        return std::nullopt;
    const QUuid asID = QUuid::fromString(name);
    if (!asID.isNull()) {
        for (const NoteType &type : noteTypes)
            if (type.id() == asID)
                return type.id();
    }
    const QString folded = text::foldedForSearch(name);
    for (const NoteType &type : noteTypes)
        if (text::foldedForSearch(type.name()) == folded)
            return type.id();
    return std::nullopt;
}

} // namespace

// Compares the whole text, ignoring case but not surrounding spaces, so these must be gone
// already: "N/A" matches, " n/a" does not.
bool RawMetadataSuggestion::isPlaceholder(const QString &text)
{
    static const QStringList placeholders{QStringLiteral("none"), QStringLiteral("unknown"), QStringLiteral("n/a"),
                                          QStringLiteral("na"),   QStringLiteral("null"),    QStringLiteral("nil"),
                                          QStringLiteral("-")};
    return placeholders.contains(text.toLower());
}

MetadataSuggestion RawMetadataSuggestion::validated(const QList<NoteType> &noteTypes) const
{
    MetadataSuggestion s;
    s.description = NoteAssistant::cleanDescription(description);
    s.noteTypeID = matchNoteType(noteType, noteTypes);
    if (durationMinutes && *durationMinutes >= 1 && *durationMinutes <= 10080)
        s.durationMinutes = durationMinutes;

    // Holds lower-case forms, so "Jane", "JANE" and "n/a" leave one attendee, "Jane", in the
    // spelling that came first.
    QSet<QString> seen;
    for (const QString &raw : attendees) {
        // The panel's field splits names at commas: "SMITH, John" is kept as one name.
        const QString name = AttendeeList::asOneName(raw);
        const QString lower = name.toLower();
        if (name.isEmpty() || isPlaceholder(name) || seen.contains(lower))
            continue;
        seen.insert(lower);
        s.attendees.append(name);
        if (s.attendees.size() >= kMaxAttendees)
            break;
    }

    if (counterparty) {
        const QString name = text::trimmedWhitespaceAndNewlines(*counterparty);
        if (!name.isEmpty() && !isPlaceholder(name))
            s.counterparty = name;
    }
    if (callDirection) {
        const QString d = text::trimmedWhitespaceAndNewlines(*callDirection).toLower();
        if (d == QLatin1String("incoming"))
            s.callDirection = CallDirection::incoming;
        else if (d == QLatin1String("outgoing"))
            s.callDirection = CallDirection::outgoing;
    }
    return s;
}

} // namespace quillane
