#pragma once

#include "Vellumcraft/CallDirection.h"
#include "Vellumcraft/MatterContext.h"
#include "app/assistant/MetadataSuggestion.h"
#include "app/requests/NotePanelPrefill.h"
#include "app/settings/MatterContextResolver.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace quillane {

// The note panel's rules over its fields: assistant suggestions, prefills, its title and the
// one-panel rule. The rules of the fields themselves are NoteFieldRules. Pure functions: no
// window, settings or file system.
namespace NotePanelLogic {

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

// The folder should have been read as a matter but nothing was recognised in its name (and
// recognition is on, with a profile that reads names and detection that is not manual).
bool isUnparsedMatter(const MatterContext &context, const MatterContextResolver::Configuration &configuration);

} // namespace NotePanelLogic
} // namespace quillane
