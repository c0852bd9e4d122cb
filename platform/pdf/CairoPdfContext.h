#pragma once

#include "platform/pdf/DrawingContext.h"

#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace quillane::pdf {

// A PDF document drawn with cairo into a growable buffer in memory. The document information goes
// in at creation. cairo's own coordinates already run from the top-left corner downward.
class CairoPdfContext final : public DrawingContext
{
public:
    // Nothing when the buffer or the document cannot be made.
    static std::unique_ptr<DrawingContext> create(const DocumentInfo &info);
    ~CairoPdfContext() override;

    void beginPage(double width, double height) override;
    void endPage() override;
    void saveState() override;
    void restoreState() override;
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
    explicit CairoPdfContext(const DocumentInfo &info);
    friend struct CairoStreamWriter;
    bool appendChunk(const unsigned char *data, unsigned int length);

    QByteArray m_buffer;
    bool m_writeFailed = false;
    bool m_finished = false;
    bool m_pageOpen = false;
    bool m_firstPage = true;
    cairo_surface_t *m_surface = nullptr;
    cairo_t *m_cr = nullptr;
};

} // namespace quillane::pdf
