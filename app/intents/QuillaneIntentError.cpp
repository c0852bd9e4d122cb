/*
 * Builds intent errors and turns each kind into two texts: a translated sentence for the user and
 * a fixed name for programs. The factories decide whether a payload is stored, and
 * errorDescription() reads it back for the two kinds that carry one. Both switches list the kinds
 * separately, so a new kind needs an entry in each.
 */
#include "app/intents/QuillaneIntentError.h"

#include "Vellumcraft/NoteFieldRules.h"

namespace quillane {

// The text is kept as given, already trimmed by the caller, and is quoted back to the user: "abc"
// gives a message that starts with “abc”.
QuillaneIntentError QuillaneIntentError::invalidDuration(const QString &trimmedText)
{
    return QuillaneIntentError(Kind::invalidDuration, trimmedText);
}

QuillaneIntentError QuillaneIntentError::saveFailed(const QString &message)
{
    return QuillaneIntentError(Kind::saveFailed, message);
}

QuillaneIntentError QuillaneIntentError::of(Kind kind)
{
    // The two cases with a text are made by their own functions; an empty text stands in here.
    if (kind == Kind::invalidDuration || kind == Kind::saveFailed)
        return QuillaneIntentError(kind, QString());
    // The payload stays unset here, not empty. The defaulted comparison looks at kind and payload,
    // so two errors made this way are equal when their kinds are.
    return QuillaneIntentError(kind);
}

QString QuillaneIntentError::errorDescription() const
{
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added without a text.
    switch (m_kind) {
    case Kind::invalidDuration:
        return tr("\u201C%1\u201D isn't a duration Quillane understands. Try 45, 90 min, 1.5h or 1:15.")
            .arg(m_payload.value_or(QString()));
    case Kind::saveFailed:
        // The saver's message is passed on as it came, with no wording added and no translation
        // here.
        return m_payload.value_or(QString());
    case Kind::noMatter:
        return tr("Choose a matter for the note.");
    case Kind::matterFolderMissing:
        return tr("That matter's folder can't be found. It may have been moved, renamed or disconnected.");
    case Kind::unresolvableFolder:
        return tr("Quillane couldn't find that folder, so it can't tell which matter the note is for. "
                  "It may have been moved, renamed or disconnected \u2014 choose the folder again.");
    case Kind::emptyText:
        return tr("There's no text to add to the note.");
    case Kind::noteNotFound:
        return tr("Can't find this note's file. It may have been renamed, moved or deleted.");
    case Kind::panelAlreadyOpen:
        return tr("Finish or cancel the open note first.");
    case Kind::attachmentsNotSupported:
        return tr("Quillane notes can't have attachments.");
    case Kind::panelUnavailable:
        return tr("Quillane couldn't open the note panel.");
    case Kind::noteOpenInPanel:
        return tr("This note is open for editing in Quillane, so nothing was added. Save or close it there first.");
    case Kind::lineTooLong:
        // %L1 formats the limit with the locale's digit grouping: 10000 would read 10,000 in
        // English.
        return tr("A line of the text is too long for the note panel (over %L1 characters). Break it into shorter "
                  "lines, or save the note without the panel.")
            .arg(NoteFieldRules::maxBodyLineLength);
    case Kind::busy:
        return tr("Quillane is still waiting on earlier requests, perhaps for a folder that isn't answering. Try "
                  "again in a moment.");
    }
    // Every kind returns above; this serves only a value outside the enum.
    return QString();
}

// These names don't go through tr(): they end the D-Bus error name, and a caller that compares it
// needs the same name in every language.
QString QuillaneIntentError::caseName() const
{
    switch (m_kind) {
    case Kind::invalidDuration:
        return QStringLiteral("InvalidDuration");
    case Kind::saveFailed:
        return QStringLiteral("SaveFailed");
    case Kind::noMatter:
        return QStringLiteral("NoMatter");
    case Kind::matterFolderMissing:
        return QStringLiteral("MatterFolderMissing");
    case Kind::unresolvableFolder:
        return QStringLiteral("UnresolvableFolder");
    case Kind::emptyText:
        return QStringLiteral("EmptyText");
    case Kind::noteNotFound:
        return QStringLiteral("NoteNotFound");
    case Kind::panelAlreadyOpen:
        return QStringLiteral("PanelAlreadyOpen");
    case Kind::attachmentsNotSupported:
        return QStringLiteral("AttachmentsNotSupported");
    case Kind::panelUnavailable:
        return QStringLiteral("PanelUnavailable");
    case Kind::noteOpenInPanel:
        return QStringLiteral("NoteOpenInPanel");
    case Kind::lineTooLong:
        return QStringLiteral("LineTooLong");
    case Kind::busy:
        return QStringLiteral("Busy");
    }
    return QString();
}

} // namespace quillane
