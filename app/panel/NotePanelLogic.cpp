/*
 * Works out new field values, the title and two yes-or-no answers from the values passed in, and
 * leaves its inputs unchanged. applySuggestion() splits a suggestion into fields to set now and
 * values held back, and needsConfirmation() reports whether anything was held back. mergePrefill()
 * is a similar merge for texts, except that a prefilled body may replace one already there.
 */
#include "app/panel/NotePanelLogic.h"

#include "platform/core/FileSystem.h"
#include "platform/core/VisibleText.h"

#include "Vellumcraft/NoteFieldRules.h"
#include "Vellumcraft/TextUtils.h"

#include <QCoreApplication>

namespace quillane::NotePanelLogic {

SuggestionOutcome applySuggestion(const MetadataSuggestion &suggestion, const SuggestionFields &fields, bool typeChosen)
{
    SuggestionOutcome outcome{fields, std::nullopt, std::nullopt};
    SuggestionFields &result = outcome.fields;

    const QString suggested = text::trimmedBlanksAndTabs(suggestion.description);
    // A description that differs only in letter case is neither applied nor held back: "call with
    // client" against "Call with Client" asks nothing.
    if (!suggested.isEmpty()) {
        const QString current = text::trimmedBlanksAndTabs(fields.noteDescription);
        if (current.isEmpty())
            result.noteDescription = suggested;
        else if (text::caseFolded(suggested) != text::caseFolded(current))
            outcome.pendingDescription = suggested;
    }

    // The type is settled before the counterparty and attendees, because it decides which of them
    // may be filled. A telephone type suggested over a chosen meeting type stays pending, so a
    // suggested counterparty is left out while blank attendees can still be filled.
    if (suggestion.noteTypeID && *suggestion.noteTypeID != fields.noteTypeID) {
        if (typeChosen)
            outcome.pendingNoteTypeID = suggestion.noteTypeID;
        else
            result.noteTypeID = *suggestion.noteTypeID;
    }

    if (suggestion.durationMinutes && text::trimmedBlanksAndTabs(fields.durationText).isEmpty())
        result.durationText = QString::number(*suggestion.durationMinutes);

    // The type in force after the merge decides; a type waiting for confirmation does not.
    if (NoteFieldRules::telephoneTypeIDs().contains(result.noteTypeID)) {
        if (suggestion.counterparty && text::trimmedBlanksAndTabs(fields.counterparty).isEmpty())
            result.counterparty = *suggestion.counterparty;
        if (!result.callDirection && suggestion.callDirection)
            result.callDirection = suggestion.callDirection;
    } else if (NoteFieldRules::meetingTypeIDs().contains(result.noteTypeID)) {
        if (text::trimmedBlanksAndTabs(fields.attendeesText).isEmpty() && !suggestion.attendees.isEmpty())
            result.attendeesText = suggestion.attendees.join(QStringLiteral(", "));
    }
    return outcome;
}

bool needsConfirmation(const SuggestionOutcome &outcome)
{
    return outcome.pendingDescription.has_value() || outcome.pendingNoteTypeID.has_value();
}

PrefilledTexts mergePrefill(const NotePanelPrefill &prefill, const QString &description, const QString &body,
                            const QString &duration, bool appendBody)
{
    // Gives the trimmed offer only when it has text and the current value is blank: an offered "
    // 30 " fills an empty duration with "30" but leaves "45" alone.
    auto fillBlank = [](const std::optional<QString> &offered, const QString &current) {
        const QString value = offered ? text::trimmedWhitespaceAndNewlines(*offered) : QString();
        return !value.isEmpty() && text::trimmedBlanksAndTabs(current).isEmpty() ? value : current;
    };
    PrefilledTexts out{fillBlank(prefill.noteDescription, description), body,
                       fillBlank(prefill.durationText, duration)};

    if (prefill.bodyText && !text::isBlank(*prefill.bodyText)) {
        // Only the existing body is trimmed before joining, so that exactly two line breaks come
        // between it and the prefill's text. Without appendBody the prefill takes the place of
        // even a filled body.
        if (appendBody && !text::isBlank(body))
            out.body = text::trimmedWhitespaceAndNewlines(body) + QStringLiteral("\n\n") + *prefill.bodyText;
        else
            out.body = *prefill.bodyText;
    }
    return out;
}

QString panelTitle(bool isEditing, const MatterContext &context)
{
    const QString head = isEditing ? QCoreApplication::translate("NotePanel", "Edit File Note",
                                                                 "Note panel title when amending a saved note")
                                   : QCoreApplication::translate("NotePanel", "New File Note",
                                                                 "Note panel title for a new note");
    QStringList parts;
    for (const std::optional<QString> &part : {context.matterNumber, context.clientName}) {
        if (!part)
            continue;
        const QString trimmed = text::trimmedBlanksAndTabs(*part);
        if (!trimmed.isEmpty())
            parts << trimmed;
    }
    // The folder name stands in only when neither part has text; a blank client name beside 013456
    // gives just the number, with no stray space.
    const QString matter = parts.isEmpty() ? context.matterFolderName() : parts.join(u' ');
    return head + QStringLiteral(" \u2014 ") + VisibleText::of(matter);
}

bool isSameNote(const std::optional<QUrl> &openSaveFolder, const std::optional<QUuid> &openNoteID,
                const QUrl &requestedSaveFolder, const std::optional<QUuid> &requestedNoteID)
{
    // The folder is tested first because the next operand dereferences it. Two absent IDs compare
    // equal but an absent one never equals a present one, so a new note and an amended one in the
    // same folder differ.
    return openSaveFolder && standardizedPath(*openSaveFolder) == standardizedPath(requestedSaveFolder)
           && openNoteID == requestedNoteID;
}

bool isUnparsedMatter(const MatterContext &context, const MatterContextResolver::Configuration &configuration)
{
    // One recognised part is enough for false: a matter number without a client name or type
    // counts as parsed.
    return !context.matterNumber && !context.clientName && !context.matterType && configuration.enableMatterParsing
           && configuration.parsingPatternType != ParsingPattern::PatternType::simple
           && configuration.folderDetectionMethod != FolderDetectionMethod::manual;
}

} // namespace quillane::NotePanelLogic
