#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <optional>

namespace quillane::pdf {

// A decoded logo. Its size in points is its size in pixels (72 pixels to the inch), whatever
// resolution the file claims, so a logo's drawn size does not depend on how it was exported.
class PdfImage
{
public:
    // Any format the Qt image plugins read (PNG, JPEG, TIFF...). Data that does not decode, or
    // decodes to an empty image, gives nothing.
    static std::optional<PdfImage> decode(const QByteArray &data);

    QSizeF size() const { return QSizeF(m_image.size()); }
    const QImage &image() const { return m_image; }

private:
    explicit PdfImage(QImage image) : m_image(std::move(image)) {}
    QImage m_image;
};

} // namespace quillane::pdf
