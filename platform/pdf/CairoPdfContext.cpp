/*
 * Draws pages with cairo and gathers the PDF bytes in m_buffer. cairo hands its output to
 * CairoStreamWriter::write, which passes it to appendChunk() through the "this" pointer given as
 * closure, so the object has to stay at one address while the surface lives. A page runs from
 * beginPage() through the drawing calls to endPage(), and the bytes are complete only once
 * finish() has closed the surface. Errors collect in cairo's own status and in m_writeFailed;
 * isHealthy() reads both, and the drawing calls report nothing themselves.
 */
#include "platform/pdf/CairoPdfContext.h"

#include "platform/pdf/PdfImage.h"
#include "platform/pdf/TextLayout.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace quillane::pdf {

namespace {

// cairo wants ISO 8601 with the offset written as +hh:mm.
QByteArray isoDate(const QDateTime &date)
{
    // Qt::ISODate prints a plain local time without its offset, so the time is first given a fixed
    // one: 09:30 local, two hours east of UTC, ends in 09:30:00+02:00.
    return date.toOffsetFromUtc(date.offsetFromUtc()).toString(Qt::ISODate).toUtf8();
}

} // namespace

struct CairoStreamWriter
{
    static cairo_status_t write(void *closure, const unsigned char *data, unsigned int length)
    {
        return static_cast<CairoPdfContext *>(closure)->appendChunk(data, length) ? CAIRO_STATUS_SUCCESS
                                                                                  : CAIRO_STATUS_WRITE_ERROR;
    }
};

std::unique_ptr<DrawingContext> CairoPdfContext::create(const DocumentInfo &info)
{
    std::unique_ptr<CairoPdfContext> context(new (std::nothrow) CairoPdfContext(info));
    // The constructor cannot report failure, so its results are checked here; the destructor
    // releases whatever part was made.
    if (!context || !context->m_surface || !context->m_cr || !context->isHealthy())
        return nullptr;
    return context;
}

CairoPdfContext::CairoPdfContext(const DocumentInfo &info)
{
    // The first page's size is set when it begins.
    m_surface = cairo_pdf_surface_create_for_stream(&CairoStreamWriter::write, this, 1, 1);
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS)
        return;
    auto set = [this](cairo_pdf_metadata_t key, const QString &value) {
        cairo_pdf_surface_set_metadata(m_surface, key, value.toUtf8().constData());
    };
    set(CAIRO_PDF_METADATA_TITLE, info.title);
    set(CAIRO_PDF_METADATA_CREATOR, info.creator);
    if (info.author)
        set(CAIRO_PDF_METADATA_AUTHOR, *info.author);
    if (info.subject)
        set(CAIRO_PDF_METADATA_SUBJECT, *info.subject);
    if (!info.keywords.isEmpty())
        set(CAIRO_PDF_METADATA_KEYWORDS, info.keywords.join(QStringLiteral(", ")));
    const QByteArray date = isoDate(info.creationDate.isValid() ? info.creationDate : QDateTime::currentDateTime());
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATE_DATE, date.constData());
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_MOD_DATE, date.constData());
    m_cr = cairo_create(m_surface);
}

CairoPdfContext::~CairoPdfContext()
{
    // Each pointer is null when it was never made or finish() has released it. Destroying an
    // unfinished surface can still write through appendChunk(), which works because m_buffer
    // outlives this body.
    if (m_cr)
        cairo_destroy(m_cr);
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

bool CairoPdfContext::appendChunk(const unsigned char *data, unsigned int length)
{
    // An exception must not pass through cairo's C code, so running out of memory becomes a flag
    // and a write error.
    try {
        m_buffer.append(reinterpret_cast<const char *>(data), qsizetype(length));
    } catch (const std::bad_alloc &) {
        m_writeFailed = true;
        return false;
    }
    return true;
}

void CairoPdfContext::beginPage(double width, double height)
{
    // A page is emitted when the next one begins; the last one is left to finish(). The new size
    // must be set after that and before any drawing, or it would apply to the wrong page.
    if (!m_firstPage)
        cairo_show_page(m_cr);
    m_firstPage = false;
    cairo_pdf_surface_set_size(m_surface, width, height);
    cairo_identity_matrix(m_cr);
    m_pageOpen = true;
}

void CairoPdfContext::endPage()
{
    m_pageOpen = false;
}

void CairoPdfContext::saveState()
{
    cairo_save(m_cr);
}
void CairoPdfContext::restoreState()
{
    cairo_restore(m_cr);
}

void CairoPdfContext::beginStructure(StructureType type)
{
    cairo_tag_begin(m_cr, structureTypeName(type).toLatin1().constData(), "");
}

void CairoPdfContext::endStructure(StructureType type)
{
    cairo_tag_end(m_cr, structureTypeName(type).toLatin1().constData());
}

void CairoPdfContext::drawText(const TextLayout &layout, qsizetype first, qsizetype end, QPointF topLeft)
{
    layout.draw(m_cr, first, end, topLeft.x(), topLeft.y());
}

void CairoPdfContext::drawImage(const PdfImage &image, const QRectF &rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    QImage source = image.image();
    // Nothing is gained by embedding more than about 300 dpi at the drawn size.
    const double maxWidth = std::ceil(rect.width() * 4);
    const double maxHeight = std::ceil(rect.height() * 4);
    // Four pixels per point is 288 dpi. Each side is capped on its own: a 1000 by 300 image drawn
    // at 100 by 100 points becomes 400 by 300, and the separate x and y scales below make up for
    // the changed ratio.
    if (source.width() > maxWidth || source.height() > maxHeight) {
        source = source.scaled(int(std::max(1.0, std::min<double>(source.width(), maxWidth))),
                               int(std::max(1.0, std::min<double>(source.height(), maxHeight))), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    }
    // This format has the same 32-bit premultiplied pixels as cairo's ARGB32, so rows can be
    // copied byte for byte.
    source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, source.width(), source.height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_surface_flush(surface);
    unsigned char *dst = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are copied one at a time because the two images may pad them differently.
    for (int row = 0; row < source.height(); ++row)
        std::copy_n(source.constScanLine(row), size_t(source.width()) * 4, dst + size_t(row) * size_t(stride));
    cairo_surface_mark_dirty(surface);

    cairo_save(m_cr);
    cairo_translate(m_cr, rect.x(), rect.y());
    cairo_scale(m_cr, rect.width() / source.width(), rect.height() / source.height());
    cairo_set_source_surface(m_cr, surface, 0, 0);
    // PDF/A forbids interpolation, which cairo asks for with its smoothing filters; the image is
    // already scaled to about 300 dpi at its drawn size, so viewers need not smooth it.
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_FAST);
    cairo_rectangle(m_cr, 0, 0, source.width(), source.height());
    cairo_fill(m_cr);
    cairo_restore(m_cr);
    cairo_surface_destroy(surface);
}

void CairoPdfContext::strokeLine(QPointF from, QPointF to, double lineWidth, double white)
{
    // cairo has one source for filling and stroking, so saving the state keeps the grey set by
    // setFillGrey().
    cairo_save(m_cr);
    cairo_set_source_rgb(m_cr, white, white, white);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_move_to(m_cr, from.x(), from.y());
    cairo_line_to(m_cr, to.x(), to.y());
    cairo_stroke(m_cr);
    cairo_restore(m_cr);
}

void CairoPdfContext::setFillGrey(double white, double alpha)
{
    cairo_set_source_rgba(m_cr, white, white, white, alpha);
}

bool CairoPdfContext::isHealthy() const
{
    return !m_writeFailed && m_surface && m_cr && cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS
           && cairo_status(m_cr) == CAIRO_STATUS_SUCCESS;
}

std::optional<QByteArray> CairoPdfContext::finish()
{
    if (m_finished || !isHealthy())
        return std::nullopt;
    m_finished = true;
    // The context holds a reference to the surface and goes first. Finishing writes the rest of
    // the file, so the status is read again afterwards, before the surface is destroyed.
    cairo_destroy(m_cr);
    m_cr = nullptr;
    cairo_surface_finish(m_surface);
    const bool ok = !m_writeFailed && cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    if (!ok || m_buffer.isEmpty())
        return std::nullopt;
    return std::move(m_buffer);
}

} // namespace quillane::pdf
