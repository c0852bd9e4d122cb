/*
 * Resolves a note id to a file, checks the file and opens it through the environment. perform()
 * calls noteFile() first and opens nothing when that fails; on success the result holds null, as
 * there is nothing to return.
 */
#include "app/intents/OpenFileNoteIntent.h"

#include "app/intents/IntentNoteService.h"
#include "app/intents/MainThread.h"

#include <QFileInfo>

namespace quillane {

Result<QUrl, QuillaneIntentError> OpenFileNoteIntent::noteFile(const QString &note,
                                                               const IntentEnvironment &environment)
{
    const auto resolved = IntentNoteService::resolveRecentNoteURL(note, environment);
    if (!resolved)
        return resolved.error();
    const QFileInfo info(resolved.value().toLocalFile());
    // Lowercased so that Note.PDF counts as pdf.
    const QString suffix = info.suffix().toLower();
    // isFile() follows links, so a link to a PDF would pass it; isSymLink() turns that away.
    if (info.isSymLink() || !info.isFile() || (suffix != QLatin1String("pdf") && suffix != QLatin1String("md")))
        return QuillaneIntentError::of(QuillaneIntentError::Kind::noteNotFound);
    return resolved.value();
}

IntentOutcome OpenFileNoteIntent::perform(const IntentEnvironment &environment) const
{
    const auto file = noteFile(note, environment);
    if (!file)
        return IntentFailure(file.error());
    // The desktop services belong to the main thread.
    runOnMainThread([&] { environment.openFile(file.value()); });
    return IntentResult{QJsonValue(QJsonValue::Null), QString()};
}

} // namespace quillane
