#pragma once

#include "Vellumcraft/CallDirection.h"
#include "Vellumcraft/MatterContext.h"
#include "app/panel/MetadataSuggestion.h"
#include "app/panel/NotePanelPrefill.h"
#include "app/settings/MatterContextResolver.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace quillane {

// The note panel's rules, shared with its save step and the intents so that a duration typed
// anywhere follows one grammar. Pure functions: no window, settings or file system; settings
// such as the billing unit come from the caller.
namespace NotePanelLogic {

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
// The date with its seconds and fractions of a second dropped, in local time.
QDateTime minutePrecision(const QDateTime &date);

// Built-in types that record a call (Telephone Attendance, Phone Call) and a meeting
// (Conference Note, Consultation Note, Meeting Note, Client Meeting).
const QSet<QUuid> &telephoneTypeIDs();
const QSet<QUuid> &meetingTypeIDs();

// The panel fields that an assistant suggestion may fill.
struct SuggestionFields
{
    QString noteDescription;
    QUuid noteTypeID;
    QString durationText;
    QString attendeesText;
    QString counterparty;
    std::optional<CallDirection> callDirection;

    friend bool operator==(const SuggestionFields &, const SuggestionFields &) = default;
};

// A merged suggestion: the fields to apply at once, and the values that wait for the user's
// confirmation because they would replace something the user chose.
struct SuggestionOutcome
{
    SuggestionFields fields;
    std::optional<QString> pendingDescription;
    std::optional<QUuid> pendingNoteTypeID;

    friend bool operator==(const SuggestionOutcome &, const SuggestionOutcome &) = default;
};

// Never overwrites a field the user filled. typeChosen: the current type must not change
// without confirmation (an amended note, a type from the prefill, a type the user picked).
SuggestionOutcome applySuggestion(const MetadataSuggestion &suggestion, const SuggestionFields &fields,
                                  bool typeChosen);
bool needsConfirmation(const SuggestionOutcome &outcome);

struct PrefilledTexts
{
    QString description;
    QString body;
    QString duration;

    friend bool operator==(const PrefilledTexts &, const PrefilledTexts &) = default;
};

// Seeds the panel's three text fields; appendBody: a restored draft's body is kept and the
// prefill's body goes after it.
PrefilledTexts mergePrefill(const NotePanelPrefill &prefill, const QString &description, const QString &body,
                            const QString &duration, bool appendBody);

// "New File Note — 013456 SMITH John".
QString panelTitle(bool isEditing, const MatterContext &context);

// The one-panel rule: a request is for the open note when it is for the same save folder (by
// standardised path; two subfolders of one matter are different notes) and the same note being
// amended (none and none are the same). An open panel without a save folder is never the same note.
bool isSameNote(const std::optional<QUrl> &openSaveFolder, const std::optional<QUuid> &openNoteID,
                const QUrl &requestedSaveFolder, const std::optional<QUuid> &requestedNoteID);

// Where a note of the context is saved, as one line: "SMITH John – Estate of › Correspondence".
// Inline, so that the storage layer (the folder test) can use it without linking the panel.
inline QString saveLocationText(const MatterContext &context)
{
    const QString savePath = QDir::cleanPath(context.saveURL.toLocalFile());
    const QString matterPath = QDir::cleanPath(context.matterRootURL.toLocalFile());
    const QString name = context.displayName();
    if (savePath == matterPath)
        return name;
    const QString separator = QStringLiteral(" \u203A ");
    const QString prefix = matterPath + u'/';
    const QString location = savePath.startsWith(prefix) ? savePath.mid(prefix.size()).replace(u'/', separator)
                                                         : QFileInfo(savePath).fileName();
    return name + separator + location;
}

// The folder should have been read as a matter but nothing was recognised in its name (and
// recognition is on, with a profile that reads names and detection that is not manual).
bool isUnparsedMatter(const MatterContext &context, const MatterContextResolver::Configuration &configuration);

} // namespace NotePanelLogic
} // namespace quillane
