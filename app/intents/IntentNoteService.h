#pragma once

#include "Vellumcraft/MatterContext.h"
#include "Vellumcraft/NoteType.h"
#include "app/intents/QuillaneIntentError.h"
#include "app/settings/MatterContextResolver.h"
#include "app/settings/ParsingPattern.h"
#include "app/storage/MatterSearchResult.h"
#include "app/storage/RecentNote.h"
#include "platform/core/Result.h"

#include <QCoreApplication>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quillane {

struct IntentEnvironment;

// The operations the intents share on notes and matters. No instances and no state: everything
// comes in through the arguments and the environment. The note operations block while they
// work, so they run on a worker; they hop to the main thread by themselves for the settings and
// the note saver (and run inline when called there).
class IntentNoteService
{
    Q_DECLARE_TR_FUNCTIONS(IntentNoteService)

public:
    // A note to write straight into a folder, without the panel.
    struct NewNote
    {
        QUrl folder;
        std::optional<NoteType> noteType; // absent: the default note type
        QString text;
        std::optional<QString> noteDescription;
        std::optional<QString> durationText; // as typed: "45", "1:15"
    };

    struct CreatedNote
    {
        RecentNote note;
        MatterContext context;
    };

    // Whole minutes rounded up to the billing unit (0: no rounding); nothing for no text or a
    // blank one; invalidDuration with the trimmed text for anything else that isn't a duration.
    static Result<std::optional<int>, QuillaneIntentError> parseDuration(const std::optional<QString> &text,
                                                                         int billingUnitMinutes);

    // The recent matter folders, then the matter folder of each recent note, each once, as URLs of
    // their standardised paths. Nothing is looked at: they may be on a share that doesn't answer.
    static QList<QUrl> candidateMatterFolders(const QList<QUrl> &recentFolders, const QList<RecentNote> &recentNotes,
                                              const MatterContextResolver::Configuration &configuration);
    // The candidate matter folders that are existing folders.
    static QList<QUrl> suggestedMatterFolders(const QList<QUrl> &recentFolders, const QList<RecentNote> &recentNotes,
                                              const MatterContextResolver::Configuration &configuration);
    // The folders that exist, in their order.
    static QList<QUrl> existingFolders(const QList<QUrl> &folders);

    // The matters of the matters folder followed by the candidates not among them, kept when the
    // folder's name holds every word of the query (ignoring case and diacritics); at most `limit`.
    static QList<MatterSearchResult> searchMatters(const QString &query, const std::optional<QUrl> &mattersFolder,
                                                   const QList<QUrl> &candidates,
                                                   ParsingPattern::PatternType patternType, int limit);

    // Writes the note through the note saver as a save from the panel would, and records its
    // matter folder as recently used. Nothing is written when it fails before the save.
    static Result<CreatedNote, QuillaneIntentError> createNote(const NewNote &note,
                                                               const IntentEnvironment &environment);

    // The first recent note whose standardised file path equals the URL's.
    static std::optional<RecentNote> findRecentNote(const QUrl &fileURL, const IntentEnvironment &environment);

    // Adds the text after the note's body and saves the note again in place, marked as amended.
    // `notePath` must be a recent note's file path exactly. Appends to one note run one at a
    // time, each reading the note's record afresh, so none loses another's text.
    static Result<RecentNote, QuillaneIntentError> appendText(const QString &text, const QString &notePath,
                                                              const IntentEnvironment &environment);

    // Where a recent note's file is now: its recorded place, or where its bookmark leads (the
    // record is then moved there). noteNotFound when no recent note has exactly that path or the
    // file can't be found.
    static Result<QUrl, QuillaneIntentError> resolveRecentNoteURL(const QString &notePath,
                                                                  const IntentEnvironment &environment);
};

} // namespace quillane
