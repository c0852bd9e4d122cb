#pragma once

#include "platform/pdf/DrawingContext.h"

#include <QList>
#include <QSizeF>
#include <QStringList>

#include <memory>

namespace quillane::pdf {

// What a page layout drew, one entry per call, for tests of layout and tagging without a PDF.
struct RecordedOp
{
    enum class Kind : quint8 {
        beginPage,
        endPage,
        saveState,
        restoreState,
        beginStructure,
        endStructure,
        text,
        image,
        line,
        fillGrey
    };
    Kind kind = Kind::beginPage;
    int page = -1; // index of the page open when it was drawn
    StructureType structure = StructureType::P;
    QStringList lines;    // text: the lines drawn, without line feeds
    QPointF point;        // text: top-left of the first line; line: start
    QPointF end;          // line: end
    QRectF rect;          // image: where it went; text: top-left and lines' height; beginPage: media box
    double lineWidth = 0; // line
    double white = 0;     // line, fillGrey
};

// Everything a FakeDrawingContext was asked to do; outlives the context so a test can read
// it after the document is closed.
struct Recording
{
    QList<RecordedOp> ops;
    int pages = 0;
    bool finished = false;
    // Every text drawn (on one page, or on all with -1), in drawing order, one entry per call.
    QList<RecordedOp> texts(int page = -1) const;
    // The structure elements begun, in order.
    QList<StructureType> structures(int page = -1) const;
};

class FakeDrawingContext final : public DrawingContext
{
public:
    explicit FakeDrawingContext(std::shared_ptr<Recording> recording = std::make_shared<Recording>());

    // Simulates a document that breaks once `pages` pages have been drawn.
    void failAfterPages(int pages) { m_failAfterPages = pages; }
    const Recording &recording() const { return *m_recording; }

    void beginPage(double width, double height) override;
    void endPage() override;
    void saveState() override { record(RecordedOp::Kind::saveState); }
    void restoreState() override { record(RecordedOp::Kind::restoreState); }
    void beginStructure(StructureType type) override;
    void endStructure(StructureType type) override;
    using DrawingContext::drawText;
    void drawText(const TextLayout &layout, qsizetype first, qsizetype end, QPointF topLeft) override;
    void drawImage(const PdfImage &image, const QRectF &rect) override;
    void strokeLine(QPointF from, QPointF to, double lineWidth, double white) override;
    void setFillGrey(double white, double alpha) override;
    bool isHealthy() const override;
    std::optional<QByteArray> finish() override;

private:
    RecordedOp &record(RecordedOp::Kind kind);

    std::shared_ptr<Recording> m_recording;
    int m_failAfterPages = -1;
    bool m_badNesting = false;
    QList<StructureType> m_openStructures;
};

} // namespace quillane::pdf
