/*
 * Predicts a note's file name from its fields and the number last found for its day. A refresh
 * either takes the number from the amended note's own name or starts a scan, whose answer comes
 * back later and is announced if it changes the number. The naming methods build on each other:
 * the plain name, then the name with its format suffix, then the same text with direction
 * isolates. They read the current number, so a caller asks again after the change signal.
 */
#include "app/panel/FileNamePreview.h"

#include "app/widgets/MiddleElision.h"

#include "Vellumcraft/FileNote.h"
#include "Vellumcraft/TextUtils.h"
#include "app/storage/ExistingNoteReplacement.h"
#include "app/storage/FileNoteManager.h"
#include "platform/core/RunInBackground.h"

#include <QSet>

namespace quillane {

FileNamePreview::FileNamePreview(std::shared_ptr<const NoteFolderLister> lister, QObject *parent)
    : QObject(parent), m_lister(std::move(lister))
{
}

void FileNamePreview::refresh(const QUrl &folder, const QDateTime &date, const std::optional<RecentNote> &editingNote)
{
    if (m_stopped)
        return;
    const QString prefix = FileNote::datePrefix(date);
    QSet<QUrl> excluded;
    if (editingNote) {
        // An amended note that keeps its date keeps its number.
        if (const auto own = FileNote::parseNoteNumber(editingNote->fileURL.fileName(), prefix)) {
            setIncrement(own);
            return;
        }
        // A stored format that cannot be read counts as PDF when the note's own files are worked
        // out.
        const OutputFormat format =
            OutputFormat::fromStoredValue(editingNote->outputFormat).value_or(OutputFormat::pdf);
        excluded = FileNoteManager::replacementTargets(ExistingNoteReplacement{editingNote->fileURL, format});
    }
    // Replacing the token makes the answers of earlier scans fail the comparison below, in
    // whatever order they arrive.
    const QUuid token = QUuid::createUuid();
    m_scanToken = token;
    // The worker gets its own shared hold on the lister and copies of the other inputs, so the
    // scan itself does not touch this object.
    auto lister = m_lister;
    // The save folder may be on a share that stops answering: the scan then never ends, and must
    // not hold a pool thread that the quit waits for. While it waits, each step of the date asks
    // again: only the newest of them is kept to run after it.
    runOnOwnThread(
        {QStringLiteral("next note number"), folder.toLocalFile()},
        [prefix, folder, excluded, lister]() -> std::optional<int> {
            auto result = FileNote::nextNoteNumber(prefix, folder, excluded, *lister);
            if (!result)
                return std::nullopt;
            return result.value();
        },
        this,
        [this, token](const std::optional<int> &number) {
            // A stopped preview, or a newer scan, has no use for this answer.
            if (m_stopped || token != m_scanToken)
                return;
            setIncrement(number);
        },
        std::optional<int>());
}

void FileNamePreview::stop()
{
    // Nothing sets this back: later refreshes return at once and late answers are dropped.
    m_stopped = true;
}

void FileNamePreview::setIncrement(const std::optional<int> &number)
{
    // An equal number emits nothing, so listeners hear of real changes alone.
    if (m_increment == number)
        return;
    m_increment = number;
    emit incrementChanged();
}

QString FileNamePreview::fileName(const MatterContext &context, const NoteType &type, const QString &description,
                                  const QDateTime &date, OutputFormat format) const
{
    // A description of nothing but blanks and tabs is passed on as none at all.
    const QString trimmed = text::trimmedBlanksAndTabs(description);
    const FileNote note{.context = context,
                        .noteType = type,
                        .noteDescription = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed),
                        .createdAt = date};
    const QString extension = format.includesPDF() ? QStringLiteral("pdf") : QStringLiteral("md");
    if (m_increment)
        return note.fileName(*m_increment, extension);
    // Without a number the name is built with 1, and the " 01" after the date is swapped for a
    // dash: "2026-01-08 01 Telephone Attendance.pdf" becomes "2026-01-08 — Telephone
    // Attendance.pdf". A name that starts differently is returned as built.
    const QString name = note.fileName(1, extension);
    const QString prefix = note.datePrefix() + QStringLiteral(" 01");
    if (name.startsWith(prefix))
        return note.datePrefix() + QStringLiteral(" \u2014") + name.mid(prefix.size());
    return name;
}

QString FileNamePreview::text(const MatterContext &context, const NoteType &type, const QString &description,
                              const QDateTime &date, OutputFormat format) const
{
    QString shown = fileName(context, type, description, date, format);
    if (format == OutputFormat::both)
        shown += QStringLiteral("  (+ .md)");
    return shown;
}

QString FileNamePreview::isolatedText(const MatterContext &context, const NoteType &type, const QString &description,
                                      const QDateTime &date, OutputFormat format) const
{
    const QString name = fileName(context, type, description, date, format);
    // What `text` adds behind the name, empty unless both formats are written.
    const QString after = text(context, type, description, date, format).mid(name.size());
    const QString typePart = FileNote::sanitizeFileNameComponent(type.name());
    // The search starts behind the date and finds the space before the type; adding 1 steps onto
    // the type itself. In "2026-01-08 03 Telephone Attendance - Call with agent.pdf" that is 14. A
    // type that is not found gives -1 + 1 = 0, and the name is then shown without isolates.
    const qsizetype typeStart = name.indexOf(u' ' + typePart, FileNote::datePrefix(date).size()) + 1;
    // The last dot, since a description may contain dots of its own.
    const qsizetype extension = name.lastIndexOf(u'.');
    if (typeStart < 1 || extension < typeStart + typePart.size())
        return name + after;
    const qsizetype typeEnd = typeStart + typePart.size();
    const QString separator = QStringLiteral(" - ");
    QString shown = name.left(typeStart) + isolated(typePart);
    // With the type ending at 34 in that example, the description runs from 37 to the dot at 52.
    // If no separator follows, or nothing stands behind it, the rest is copied unchanged.
    if (name.mid(typeEnd, separator.size()) == separator && typeEnd + separator.size() < extension) {
        const qsizetype start = typeEnd + separator.size();
        shown += separator + isolated(name.mid(start, extension - start));
    } else {
        shown += name.mid(typeEnd, extension - typeEnd);
    }
    return shown + name.mid(extension) + after;
}

} // namespace quillane
