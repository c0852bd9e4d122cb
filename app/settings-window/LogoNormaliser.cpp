/*
 * Turns image bytes into a logo small enough to store. importFile does the bounded read and hands
 * the bytes to normalise, which checks the reported dimensions before it decodes and makes a PNG
 * only when the picture was scaled or its bytes are heavy. Refusals come back as a Failure value,
 * and no state is kept between calls.
 */
#include "app/settings-window/LogoNormaliser.h"

#include "platform/core/RegularFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace quillane {

namespace {

// The buffer writes straight into `out`, which holds the whole PNG once write() returns. An empty
// result counts as a failure too, so callers never receive zero bytes as an image.
std::optional<QByteArray> encodePNG(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image) || out.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace

QSize LogoNormaliser::storedSize(const QSize &pixels)
{
    const int longest = std::max(pixels.width(), pixels.height());
    if (longest <= kMaxSide || longest <= 1)
        return pixels;
    // One factor serves both sides, so the proportions hold: 4096 by 3000 gives 0.25 and 1024 by
    // 750. A very thin picture needs the floor of 1: 8192 by 4 gives 0.125, and the height of 0.5
    // would truncate to 0.
    const double factor = double(kMaxSide) / double(longest);
    return QSize(std::max(1, int(pixels.width() * factor)), std::max(1, int(pixels.height() * factor)));
}

bool LogoNormaliser::decodes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Widened to 64 bits before multiplying, since 50000 by 50000 is already more than an int
    // holds.
    if (!reader.canRead() || (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels))
        return false;
    return !reader.read().isNull();
}

Result<QByteArray, LogoNormaliser::Failure> LogoNormaliser::importFile(const QString &path)
{
    const RegularFile::Read file = RegularFile::read(path, kMaxFileBytes);
    switch (file.outcome) {
    case RegularFile::Read::Outcome::read:
        break;
    case RegularFile::Read::Outcome::notAFile:
        return Failure::notAFile;
    case RegularFile::Read::Outcome::missing:
    case RegularFile::Read::Outcome::unreadable:
        return Failure::unreadable;
    }
    if (file.cut)
        return Failure::tooLarge;
    return normalise(file.bytes);
}

Result<QByteArray, LogoNormaliser::Failure> LogoNormaliser::normalise(const QByteArray &bytes)
{
    // Checked here as well as in importFile, because callers can pass bytes directly.
    if (bytes.size() > kMaxFileBytes)
        return Failure::tooLarge;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return Failure::notAnImage;
    const QSize original = reader.size();
    // Tested before read() allocates the pixels. The limit itself is allowed: 8000 by 8000 passes,
    // 8001 by 8000 doesn't.
    if (original.isValid() && qint64(original.width()) * original.height() > kMaxPixels)
        return Failure::tooLarge;
    const QSize target = original.isValid() ? storedSize(original) : QSize();
    const bool scaling = original.isValid() && target != original;
    // Decoding straight to the stored size lets JPEG scale while it decodes.
    if (scaling)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return Failure::notAnImage;
    if (!original.isValid()) {
        // A format that can't tell its size before decoding: check and scale what it decoded.
        if (qint64(image.width()) * image.height() > kMaxPixels)
            return Failure::tooLarge;
        const QSize size = storedSize(image.size());
        if (size != image.size()) {
            // storedSize has already worked out both sides in proportion, so the exact size is
            // wanted here.
            image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (auto png = encodePNG(image))
                return *png;
            return Failure::cannotEncode;
        }
    }
    // An 800 by 600 picture of 300,000 bytes skips this and is returned byte for byte; the same
    // picture in 1,500,000 bytes becomes a PNG of the same dimensions.
    if (scaling || bytes.size() > kMaxUnconvertedBytes) {
        if (auto png = encodePNG(image))
            return *png;
        // A large file kept as it came would be what the limit is there to stop.
        if (bytes.size() > kMaxUnconvertedBytes)
            return Failure::cannotEncode;
    }
    return bytes;
}

} // namespace quillane
