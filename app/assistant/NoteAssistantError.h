/*
 * Carries an assistant failure as a kind plus the data that kind needs. The named factories fill
 * in that data, and the description and the comparison each read only what belongs to the kind, so
 * a new kind with data needs a factory and a case in both.
 */
#pragma once

#include "app/assistant/AssistantAvailability.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>

namespace quillane {

// Why an assistant operation gave nothing; its description is what the user is shown.
class NoteAssistantError
{
    Q_DECLARE_TR_FUNCTIONS(NoteAssistantError)

public:
    enum Kind {
        unavailable,
        textTooLong,
        failed,
        nothingToWorkWith,
        contextTooLong,
        guardrail,
        refusal,
        rateLimited,
        unsupportedLanguage,
        network,
        quotaReached,
        timedOut,
        emptyResult
    };

    // Implicit, so a bare kind can stand wherever an error is expected. It sets no data:
    // textTooLong made this way has a limit of 0, so textTooLongOver() is the way to make one.
    NoteAssistantError(Kind kind = failed) : m_kind(kind) {}
    static NoteAssistantError unavailableBecause(const AssistantAvailability &availability)
    {
        NoteAssistantError e(unavailable);
        e.m_availability = availability;
        return e;
    }
    static NoteAssistantError textTooLongOver(int limit)
    {
        NoteAssistantError e(textTooLong);
        e.m_limit = limit;
        return e;
    }
    static NoteAssistantError failedWith(const QString &text)
    {
        NoteAssistantError e(failed);
        e.m_text = text;
        return e;
    }

    Kind kind() const { return m_kind; }
    const AssistantAvailability &availability() const { return m_availability; }
    int limit() const { return m_limit; }
    const QString &text() const { return m_text; }

    // Numbers are grouped as the locale writes them ("6,000" in English).
    QString description(const QLocale &locale = QLocale()) const;

    // Two textTooLong errors with limits 80 and 6,000 differ, while two network errors are equal
    // because that kind has no data.
    friend bool operator==(const NoteAssistantError &a, const NoteAssistantError &b)
    {
        if (a.m_kind != b.m_kind)
            return false;
        switch (a.m_kind) {
        case unavailable:
            return a.m_availability == b.m_availability;
        case textTooLong:
            return a.m_limit == b.m_limit;
        case failed:
            return a.m_text == b.m_text;
        default:
            return true;
        }
    }

private:
    Kind m_kind;
    // Set by unavailableBecause(); other errors keep the default value.
    AssistantAvailability m_availability;
    int m_limit = 0;
    QString m_text;
};

} // namespace quillane
