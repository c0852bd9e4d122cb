/*
 * Records drawing calls as a list of operations in place of a PDF, and lets a test filter them by
 * page. Each call goes through record(), which stamps the page, and then fills in the fields its
 * kind uses. Structure nesting is tracked alongside, and finish() depends on it.
 */
#include "tests/support/fakes/FakeDrawingContext.h"

#include "platform/pdf/TextLayout.h"

namespace quillane::pdf {

QList<RecordedOp> Recording::texts(int page) const
{
    QList<RecordedOp> out;
    for (const RecordedOp &op : ops) {
        if (op.kind == RecordedOp::Kind::text && (page < 0 || op.page == page))
            out.append(op);
    }
    return out;
}

QList<StructureType> Recording::structures(int page) const
{
    QList<StructureType> out;
    for (const RecordedOp &op : ops) {
        if (op.kind == RecordedOp::Kind::beginStructure && (page < 0 || op.page == page))
            out.append(op.structure);
    }
    return out;
}

FakeDrawingContext::FakeDrawingContext(std::shared_ptr<Recording> recording) : m_recording(std::move(recording)) {}

// The reference points into the list, so it holds only until the next append: fill it in before
// recording anything else. The page is -1 before the first beginPage(), and endPage() doesn't
// change it.
RecordedOp &FakeDrawingContext::record(RecordedOp::Kind kind)
{
    RecordedOp op;
    op.kind = kind;
    op.page = m_recording->pages - 1;
    m_recording->ops.append(op);
    return m_recording->ops.last();
}

void FakeDrawingContext::beginPage(double width, double height)
{
    // Counted before recording, so that the beginPage entry carries its own page's index, 0 for
    // the first.
    ++m_recording->pages;
    record(RecordedOp::Kind::beginPage).rect = QRectF(0, 0, width, height);
}

void FakeDrawingContext::endPage()
{
    record(RecordedOp::Kind::endPage);
}

void FakeDrawingContext::beginStructure(StructureType type)
{
    record(RecordedOp::Kind::beginStructure).structure = type;
    m_openStructures.append(type);
}

void FakeDrawingContext::endStructure(StructureType type)
{
    record(RecordedOp::Kind::endStructure).structure = type;
    if (m_openStructures.isEmpty() || m_openStructures.last() != type)
        m_badNesting = true;
    else
        m_openStructures.removeLast();
}

void FakeDrawingContext::drawText(const TextLayout &layout, qsizetype first, qsizetype end, QPointF topLeft)
{
    RecordedOp &op = record(RecordedOp::Kind::text);
    op.point = topLeft;
    end = std::min(end, layout.lines().size());
    double height = 0;
    for (qsizetype i = std::max<qsizetype>(0, first); i < end; ++i) {
        op.lines.append(layout.lineText(i));
        height += layout.lines()[i].maxY - layout.lines()[i].minY;
    }
    op.rect = QRectF(topLeft, QSizeF(layout.usedWidth(), height));
}

void FakeDrawingContext::drawImage(const PdfImage &, const QRectF &rect)
{
    record(RecordedOp::Kind::image).rect = rect;
}

void FakeDrawingContext::strokeLine(QPointF from, QPointF to, double lineWidth, double white)
{
    RecordedOp &op = record(RecordedOp::Kind::line);
    op.point = from;
    op.end = to;
    op.lineWidth = lineWidth;
    op.white = white;
}

void FakeDrawingContext::setFillGrey(double white, double)
{
    record(RecordedOp::Kind::fillGrey).white = white;
}

bool FakeDrawingContext::isHealthy() const
{
    // Pages count from their beginning, so failAfterPages(2) turns this false at the second
    // beginPage(). A negative limit never fails.
    return !m_badNesting && (m_failAfterPages < 0 || m_recording->pages < m_failAfterPages);
}

std::optional<QByteArray> FakeDrawingContext::finish()
{
    // A structure still open doesn't make the context unhealthy while drawing, but it does fail
    // the document here, and `finished` stays false.
    if (!isHealthy() || !m_openStructures.isEmpty())
        return std::nullopt;
    m_recording->finished = true;
    return QByteArray("%PDF-recorded");
}

} // namespace quillane::pdf
