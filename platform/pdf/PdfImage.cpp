#include "platform/pdf/PdfImage.h"

#include <QBuffer>
#include <QImageReader>

namespace quillane::pdf {

std::optional<PdfImage> PdfImage::decode(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Apply the EXIF orientation of photos, as any image viewer would.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    return PdfImage(std::move(image));
}

} // namespace quillane::pdf
