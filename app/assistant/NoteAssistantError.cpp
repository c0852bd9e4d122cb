/*
 * Gives each kind of assistant failure the sentence the user reads, filled in with the data that
 * the error carries for that kind.
 */
#include "app/assistant/NoteAssistantError.h"

namespace quillane {

QString NoteAssistantError::description(const QLocale &locale) const
{
    const char *comment = "Assistant error";
    switch (m_kind) {
    case unavailable:
        // The full stop is added here, so the availability's text should come without one.
        return m_availability.text() + QLatin1Char('.');
    case textTooLong:
        // The limit is passed twice: as a number it selects the plural form, and as a string
        // written by the locale it fills %1.
        return tr("The text is too long to rewrite in one go (over %1 character(s)). Select part of it and try again.",
                  comment, int(m_limit))
            .arg(locale.toString(m_limit));
    case failed:
        // A text given through failedWith() is shown as it stands, in place of the general
        // sentence.
        return m_text.isEmpty() ? tr("The assistant couldn't complete the request.", comment) : m_text;
    case nothingToWorkWith:
        return tr("Write something in the note first.", comment);
    case contextTooLong:
        return tr("The note is too long for the assistant. Select part of it and try again.", comment);
    case guardrail:
        return tr("The assistant declined to process this text because of its safety guidelines.", comment);
    case refusal:
        return tr("The assistant declined this request.", comment);
    case rateLimited:
        return tr("The assistant is busy. Try again in a moment.", comment);
    case unsupportedLanguage:
        return tr("The assistant doesn't support this language yet.", comment);
    case network:
        return tr("The remote model server couldn't be reached. Check your internet connection.", comment);
    case quotaReached:
        return tr("You've reached the remote model server's limit for now. Try again later.", comment);
    case timedOut:
        return tr("The assistant took too long to respond.", comment);
    case emptyResult:
        return tr("The assistant didn't return anything useful.", comment);
    }
    // The switch has no default, so a compiler can warn about a kind without a text; this line
    // covers values outside the enum.
    return tr("The assistant couldn't complete the request.", comment);
}

} // namespace quillane
