#include "app/assistant/NoteAssistantError.h"

#include "Vellumcraft/Localization.h"

namespace quillane {

QString NoteAssistantError::description(const QLocale &locale) const
{
    const char *comment = "Assistant error";
    switch (m_kind) {
    case unavailable:
        return m_availability.text() + QLatin1Char('.');
    case textTooLong:
        return formatLocalized(
            translate("The text is too long to rewrite in one go (over %@ characters). Select part of it "
                      "and try again.",
                      comment),
            {locale.toString(m_limit)});
    case failed:
        return m_text.isEmpty() ? translate("The assistant couldn't complete the request.", comment) : m_text;
    case nothingToWorkWith:
        return translate("Write something in the note first.", comment);
    case contextTooLong:
        return translate("The note is too long for the assistant. Select part of it and try again.", comment);
    case guardrail:
        return translate("The assistant declined to process this text because of its safety guidelines.", comment);
    case refusal:
        return translate("The assistant declined this request.", comment);
    case rateLimited:
        return translate("The assistant is busy. Try again in a moment.", comment);
    case unsupportedLanguage:
        return translate("The assistant doesn't support this language yet.", comment);
    case network:
        return translate("The remote model server couldn't be reached. Check your internet connection.", comment);
    case quotaReached:
        return translate("You've reached the remote model server's limit for now. Try again later.", comment);
    case timedOut:
        return translate("The assistant took too long to respond.", comment);
    case emptyResult:
        return translate("The assistant didn't return anything useful.", comment);
    }
    return translate("The assistant couldn't complete the request.", comment);
}

} // namespace quillane
