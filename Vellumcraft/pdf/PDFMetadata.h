#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

struct FileNote;

// The document information of a PDF note: what a PDF reader shows as its properties.
struct PDFMetadata
{
    QString title;
    std::optional<QString> author;
    std::optional<QString> subject;
    QStringList keywords;
    QString creator = defaultCreator();

    // "Vellumcraft".
    static QString defaultCreator() { return QStringLiteral("Vellumcraft"); }

    PDFMetadata() = default;
    PDFMetadata(QString title, std::optional<QString> author, std::optional<QString> subject, QStringList keywords,
                QString creator = defaultCreator());
    // Title "Telephone Attendance – SMITH John – Estate of – Call with agent", subject from the
    // matter, keywords from type and matter (case-insensitively unique), author trimmed.
    PDFMetadata(const FileNote &note, const QStringList &extraKeywords = {}, const QString &creator = defaultCreator());

    friend bool operator==(const PDFMetadata &, const PDFMetadata &) = default;
};

} // namespace quillane
