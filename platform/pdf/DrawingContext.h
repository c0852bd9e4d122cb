#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillane::pdf {

class PdfImage;
class TextLayout;

// Standard structure types of a tagged PDF that notes use.
enum class StructureType : quint8 { P, H1, H2, H3, H4, L, LI };
QString structureTypeName(StructureType type);

// The document information a PDF carries.
struct DocumentInfo
{
    QString title;
    QString creator;
    std::optional<QString> author;
    std::optional<QString> subject;
    QStringList keywords;
    QDateTime creationDate; // local time; the moment the document is made when not set

    // The texts as an archival file can carry them alike in its document information and its XMP:
    // tabs and line breaks become spaces; other control characters, noncharacters and unpaired
    // surrogates are dropped.
    DocumentInfo cleaned() const;
};

// Where pages are drawn. Coordinates are points, with the origin at the top-left corner of the
// page and y growing downward, as a page is read and laid out.
class DrawingContext
{
public:
    virtual ~DrawingContext() = default;

    virtual void beginPage(double width, double height) = 0;
    virtual void endPage() = 0;
    virtual void saveState() = 0;
    virtual void restoreState() = 0;

    // Structure elements nest, and appear in the structure tree in drawing order.
    virtual void beginStructure(StructureType type) = 0;
    virtual void endStructure(StructureType type) = 0;

    // Draws lines [first, end) of the layout with the top of line `first` at `topLeft`.
    virtual void drawText(const TextLayout &layout, qsizetype first, qsizetype end, QPointF topLeft) = 0;
    void drawText(const TextLayout &layout, QPointF topLeft);
    virtual void drawImage(const PdfImage &image, const QRectF &rect) = 0;
    virtual void strokeLine(QPointF from, QPointF to, double lineWidth, double white) = 0;
    virtual void setFillGrey(double white, double alpha) = 0;

    // False once the document has failed (out of memory, a bad structure nesting, a font): what
    // is drawn after that cannot be trusted.
    virtual bool isHealthy() const = 0;
    // Closes the document. The file as drawn, or nothing when the document failed at any point;
    // the writer finishes it as an archival file afterwards.
    virtual std::optional<QByteArray> finish() = 0;
};

} // namespace quillane::pdf
