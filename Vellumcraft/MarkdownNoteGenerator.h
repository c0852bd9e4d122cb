#pragma once

#include "Vellumcraft/DocumentSettingsProviding.h"
#include "Vellumcraft/FileNote.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace quillane {

// Writes a note as Markdown: YAML front matter, the title heading, the body, and the amendment
// stamp of an amended note. No file input or output.
class MarkdownNoteGenerator
{
public:
    explicit MarkdownNoteGenerator(std::shared_ptr<const DocumentSettingsProviding> settings);

    const DocumentSettingsProviding &settings() const { return *m_settings; }

    // The complete text of the Markdown file (lines end with "\n", including the last).
    QString generate(const FileNote &note) const;

    // A value escaped for a double-quoted YAML scalar, without the surrounding quotes.
    static QString quoted(const QString &value);
    // "2026-01-08T14:30:00+11:00" in the local time zone (never "Z").
    static QString isoDateString(const QDateTime &date);

private:
    std::shared_ptr<const DocumentSettingsProviding> m_settings;
};

} // namespace quillane
