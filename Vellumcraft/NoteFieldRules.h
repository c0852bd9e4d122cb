#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace quillane {

// The rules of a note's fields, shared by the note panel, its save step and the intents so that a
// duration typed anywhere follows one grammar. Pure functions: no window, settings or file system;
// settings such as the billing unit come from the caller.
namespace NoteFieldRules {

// Longest duration a note can record: one week.
inline constexpr int maxDurationMinutes = 10080;

// A duration text read into minutes: a number of minutes (1 to 10080), an empty field
// (accepted as no duration) or a text that is refused.
struct DurationParse
{
    enum class Kind { minutes, empty, invalid };

    Kind kind = Kind::empty;
    int minutes = 0; // only meaningful for Kind::minutes

    static DurationParse ofMinutes(int m) { return {Kind::minutes, m}; }
    static DurationParse emptyText() { return {Kind::empty, 0}; }
    static DurationParse invalidText() { return {Kind::invalid, 0}; }

    bool isMinutes() const { return kind == Kind::minutes; }
    bool isEmpty() const { return kind == Kind::empty; }
    bool isInvalid() const { return kind == Kind::invalid; }
    std::optional<int> value() const { return isMinutes() ? std::optional<int>(minutes) : std::nullopt; }

    friend bool operator==(const DurationParse &, const DurationParse &) = default;
};

// "90", "1h 30m", "1.5 hours", "1:30"...; only the ASCII digits 0-9 count as digits.
DurationParse parseDurationMinutes(const QString &text);
// The minutes rounded up to the billing unit; no rounding with a unit of 0 or less.
std::optional<int> billedMinutes(const QString &text, int unitMinutes);
// "65 min · bills as 66 min · 11 units"; none for an empty or invalid text, or a plain
// number without billing units.
std::optional<QString> durationCaption(const QString &text, int unitMinutes);
// Names separated by commas, semicolons or line breaks, each trimmed of spaces and tabs.
QStringList parseAttendees(const QString &text);
// A non-blank body, or else a non-blank description.
bool hasContent(const QString &body, const QString &description);
// The longest line the body editor takes in at once, in UTF-16 units. The editor lays out a line
// whole at every keystroke in it, in time that grows with its length (and faster still for one
// unbroken word), so a longer line would stall typing or freeze the panel. A new body or an
// inserted text with a longer line is refused or only shown, never taken in; typing may still
// lengthen a line past it.
inline constexpr qsizetype maxBodyLineLength = 6000;
// The longest body a paste, a drop or a command may make, in UTF-16 units. Taking in a text of
// tens of megabytes holds the main thread for minutes and most of a gigabyte, so that the
// application answers nothing, nor the end of the session; ten megabytes go in within seconds.
inline constexpr qsizetype maxBodyLength = 16'000'000;
// Whether the character ends a line of the body as the editor splits it into paragraphs: a line
// feed, a carriage return, U+2029 and the frame marks U+FDD0/U+FDD1 (U+2028 does not).
bool isBodyLineBreak(QChar c);
// The length of the text's longest line, in UTF-16 units.
qsizetype longestBodyLine(QStringView text);
// The date with its seconds and fractions of a second dropped, in local time.
QDateTime minutePrecision(const QDateTime &date);

// Built-in types that record a call (Telephone Attendance, Phone Call) and a meeting
// (Conference Note, Consultation Note, Meeting Note, Client Meeting).
const QSet<QUuid> &telephoneTypeIDs();
const QSet<QUuid> &meetingTypeIDs();

} // namespace NoteFieldRules
} // namespace quillane
