// Feeds arbitrary names, as the assistant may suggest them, through the rule that keeps each one a
// single attendee, then through the note panel: the field filled from a suggestion must split back
// into exactly the names that were suggested. Names are separated by U+001E in the input.
#include "app/panel/NotePanelLogic.h"
#include "fuzz/FuzzCheck.h"

#include "Vellumcraft/AttendeeList.h"
#include "Vellumcraft/NoteFieldRules.h"
#include "Vellumcraft/NoteType.h"

#include <cstdint>
#include <cstdlib>

using namespace quillane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    MetadataSuggestion suggestion;
    for (const QString &raw : input.split(QChar(0x1E))) {
        const QString name = AttendeeList::asOneName(raw);
        // One entry, and already in its final form.
        check(AttendeeList::asOneName(name) == name);
        check(name.isEmpty() || AttendeeList::split(name) == QStringList{name});
        if (!name.isEmpty())
            suggestion.attendees.append(name);
    }
    NotePanelLogic::SuggestionFields fields;
    fields.noteTypeID = NoteType::conferenceNote().id();
    const NotePanelLogic::SuggestionOutcome outcome = NotePanelLogic::applySuggestion(suggestion, fields, true);
    check(NoteFieldRules::parseAttendees(outcome.fields.attendeesText) == suggestion.attendees);
    return 0;
}
