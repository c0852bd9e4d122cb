// Feeds arbitrary text to the duration parser of the note panel, which also reads durations that
// reach the application through its intents. A duration is 1 to 10,080 whole minutes read from ASCII
// digits only, and billing never rounds it down nor bills more than a week.
#include "Vellumcraft/NoteFieldRules.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace quillane;

namespace {

bool hasAsciiDigit(const QString &text)
{
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const NoteFieldRules::DurationParse parsed = NoteFieldRules::parseDurationMinutes(text);
    if (parsed.isMinutes()) {
        if (parsed.minutes < 1 || parsed.minutes > NoteFieldRules::maxDurationMinutes || !hasAsciiDigit(text))
            std::abort();
    }
    for (int unit : {0, 6, 15, 30}) {
        const std::optional<int> billed = NoteFieldRules::billedMinutes(text, unit);
        if (billed.has_value() != parsed.isMinutes())
            std::abort();
        if (billed && (*billed < parsed.minutes || (unit > 0 && *billed % unit != 0)))
            std::abort();
        (void)NoteFieldRules::durationCaption(text, unit);
    }
    // A unit of any length, as a hand-edited settings file may give: the bill never passes a week.
    if (size >= 4) {
        int unit;
        std::memcpy(&unit, data, sizeof unit);
        const std::optional<int> billed = NoteFieldRules::billedMinutes(text, unit);
        if (billed.has_value() != parsed.isMinutes())
            std::abort();
        if (billed && (*billed < parsed.minutes || *billed > NoteFieldRules::maxDurationMinutes))
            std::abort();
        if (billed && unit > 0 && *billed % unit != 0 && *billed != NoteFieldRules::maxDurationMinutes)
            std::abort();
        (void)NoteFieldRules::durationCaption(text, unit);
    }
    return 0;
}
