#pragma once

#include <QCoreApplication>
#include <QString>

namespace quillane {

// Whether a model can serve the assistant, and if not, why, in words the panel can show.
class AssistantAvailability
{
    Q_DECLARE_TR_FUNCTIONS(AssistantAvailability)

public:
    enum Kind { unavailable, available, deviceNotEligible, modelServerNotRunning, modelNotReady };

    AssistantAvailability(Kind kind = available) : m_kind(kind) {}
    static AssistantAvailability unavailableBecause(const QString &reason)
    {
        AssistantAvailability a(unavailable);
        a.m_reason = reason;
        return a;
    }
    // Before the first answer from the model server.
    static AssistantAvailability checking();

    Kind kind() const { return m_kind; }
    bool isAvailable() const { return m_kind == available; }
    // The reason of `unavailable`; empty for the other kinds.
    const QString &reason() const { return m_reason; }
    // What the panel shows, and what error descriptions repeat.
    QString text() const;

    friend bool operator==(const AssistantAvailability &a, const AssistantAvailability &b)
    {
        return a.m_kind == b.m_kind && (a.m_kind != unavailable || a.m_reason == b.m_reason);
    }

private:
    Kind m_kind;
    QString m_reason;
};

} // namespace quillane
