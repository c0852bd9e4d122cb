#pragma once

#include "Vellumcraft/DocumentSettingsProviding.h"
#include "Vellumcraft/PDFGenerationError.h"
#include "Vellumcraft/pdf/PDFMetadata.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

struct FileNote;

namespace pdf {
class DrawingContext;
struct DocumentInfo;
} // namespace pdf

// Turns one note into a print-ready, tagged PDF that identifies itself as PDF/A-2B: letterhead,
// labelled header rows, title, the Markdown body paginated with widow, orphan and keep-with-next
// rules, a running header from page 2 and a footer on every page. Holds no state between calls;
// touches no file.
class PDFGenerator
{
    Q_DECLARE_TR_FUNCTIONS(PDFGenerator)

public:
    // Makes the document a page is drawn into; nothing when it cannot be made.
    using ContextFactory = std::function<std::unique_ptr<pdf::DrawingContext>(const pdf::DocumentInfo &)>;
    // Turns the closed document into the archival file; nothing when it cannot.
    using Finisher = std::function<std::optional<QByteArray>(const QByteArray &pdf, const pdf::DocumentInfo &info)>;

    // Draws with cairo and finishes with pdf::ArchivalFinisher.
    explicit PDFGenerator(std::shared_ptr<const DocumentSettingsProviding> settings);
    // Draws into documents made by `factory` and finishes them with `finisher` (tests record the
    // drawing instead of writing a PDF).
    PDFGenerator(std::shared_ptr<const DocumentSettingsProviding> settings, ContextFactory factory, Finisher finisher);

    // The bytes of the PDF. The document information is built from the note unless given.
    Result<QByteArray, PDFGenerationError> generate(const FileNote &note,
                                                    const std::optional<PDFMetadata> &metadata = std::nullopt) const;

    // --- Pagination, over the lines of the body laid out once --------------------------------------

    // One laid-out line of the body, in reading order.
    struct BodyLine
    {
        qsizetype location = 0; // first character the line shows
        qsizetype length = 0;
        double minY = 0; // top and bottom of the line (line spacing included) in the whole body
        double maxY = 0;
        std::optional<int> block; // block of the line's first character
        bool isHeading = false;   // role 1, 2 or 3 at the line's first character
    };

    // Lines [firstLine, endLine) of the body, on one page; an empty slice draws nothing.
    struct PageSlice
    {
        qsizetype firstLine = 0;
        qsizetype endLine = 0;
        bool isEmpty() const { return endLine <= firstLine; }
        friend bool operator==(const PageSlice &, const PageSlice &) = default;
    };

    // Cuts the lines into pages: the first page has `firstPageHeight` for the body, every later
    // page `laterPageHeight`; never empty.
    static QList<PageSlice> paginate(const QList<BodyLine> &lines, double firstPageHeight, double laterPageHeight);
    // The first line of the next page when line `breakIndex` (> start) is the first that does not
    // fit: keeps two lines of a block together at either side of a break, moves short blocks
    // whole, and keeps headings with what follows.
    static qsizetype adjustedBreak(const QList<BodyLine> &lines, qsizetype start, qsizetype breakIndex,
                                   double laterPageHeight);

    // --- The first page's header ------------------------------------------------------------------

    struct HeaderRow
    {
        QString label;
        QString value;
        friend bool operator==(const HeaderRow &, const HeaderRow &) = default;
    };
    QList<HeaderRow> headerRows(const FileNote &note) const;
    // "013456 · SMITH John · File Note · 8 Jan 2026", shown on pages 2 and later.
    QString runningHeaderText(const FileNote &note) const;

private:
    struct Document;
    std::optional<QByteArray> render(const FileNote &note, const PDFMetadata &metadata, Document &document) const;

    std::shared_ptr<const DocumentSettingsProviding> m_settings;
    ContextFactory m_factory;
    Finisher m_finisher;
};

} // namespace quillane
