#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace quillane {

// Every way an intent can fail, each with the fixed text the user reads. Two cases carry a text:
// the duration that did not parse and the saver's own message.
class QuillaneIntentError
{
    Q_DECLARE_TR_FUNCTIONS(QuillaneIntentError)

public:
    enum class Kind {
        invalidDuration,
        saveFailed,
        noMatter,
        matterFolderMissing,
        unresolvableFolder,
        emptyText,
        noteNotFound,
        panelAlreadyOpen,
        attachmentsNotSupported,
        // Nothing in the application can show the note panel (not started yet, or quitting): an
        // intent that only opens the panel would otherwise report an opening that never happened.
        panelUnavailable,
        // The note is open for editing in the panel, whose save would drop what an intent added.
        noteOpenInPanel,
        // The text has a line longer than the note panel's editor takes in.
        lineTooLong,
        // Too many calls wait already for the place this one looks into (a share that stopped
        // answering holds them), or no thread could be started for it.
        busy,
    };

    static QuillaneIntentError invalidDuration(const QString &trimmedText);
    static QuillaneIntentError saveFailed(const QString &message);
    static QuillaneIntentError of(Kind kind);

    Kind kind() const { return m_kind; }
    const std::optional<QString> &payload() const { return m_payload; }

    // Always a text.
    QString errorDescription() const;
    // The case's name with its first letter capitalised ("PanelAlreadyOpen"): the last element of
    // the D-Bus error name.
    QString caseName() const;

    bool operator==(const QuillaneIntentError &) const = default;

private:
    explicit QuillaneIntentError(Kind kind, std::optional<QString> payload = std::nullopt)
        : m_kind(kind), m_payload(std::move(payload))
    {
    }

    Kind m_kind;
    std::optional<QString> m_payload;
};

} // namespace quillane
