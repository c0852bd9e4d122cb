#pragma once

#include "Vellumcraft/MatterContext.h"
#include "Vellumcraft/NoteFileName.h"
#include "Vellumcraft/NoteType.h"
#include "app/settings/FilingChoices.h"
#include "app/storage/RecentNote.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

namespace quillane {

// The name a note will be saved under, shown while it is written: the number comes from a scan of
// the save folder for the notes of the same day, run on a worker thread. Only the newest scan's
// answer counts, and none once the preview has stopped.
class FileNamePreview : public QObject
{
    Q_OBJECT

public:
    // `lister` is used on a worker thread, so it is shared.
    explicit FileNamePreview(std::shared_ptr<const NoteFolderLister> lister, QObject *parent = nullptr);

    // The number the note will get; none when the folder could not be scanned.
    std::optional<int> increment() const { return m_increment; }

    // Scans `folder` for the next free number of a note dated `date`. An amended note that keeps its
    // date keeps its number at once; otherwise its own files do not count as taken.
    void refresh(const QUrl &folder, const QDateTime &date, const std::optional<RecentNote> &editingNote);
    // The panel is closing: answers still on their way are dropped.
    void stop();

    // "2026-01-08 03 Telephone Attendance - Call with agent.pdf", or with an unscannable folder
    // "2026-01-08 — Telephone Attendance - Call with agent.pdf".
    QString fileName(const MatterContext &context, const NoteType &type, const QString &description,
                     const QDateTime &date, OutputFormat format) const;
    // fileName, followed by "  (+ .md)" when both formats are written.
    QString text(const MatterContext &context, const NoteType &type, const QString &description, const QDateTime &date,
                 OutputFormat format) const;

    // text, with the type and the description each in a directional isolate: a right-to-left
    // description reads in its own direction without pulling the number or extension into it.
    QString isolatedText(const MatterContext &context, const NoteType &type, const QString &description,
                         const QDateTime &date, OutputFormat format) const;

signals:
    void incrementChanged();

private:
    void setIncrement(const std::optional<int> &number);

    std::shared_ptr<const NoteFolderLister> m_lister;
    std::optional<int> m_increment = 1;
    QUuid m_scanToken = QUuid::createUuid();
    bool m_stopped = false;
};

} // namespace quillane
