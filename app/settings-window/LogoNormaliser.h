#pragma once

#include "platform/core/Result.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace quillane {

// Turns a chosen image file into the logo bytes to store: at most 1024 pixels on its longest side,
// PNG whenever it had to be scaled or its file is large, the file's own bytes otherwise. Refuses
// what would make the settings file or memory balloon: files over 20 MB, images over 64
// megapixels, large files that can't be re-encoded, and anything that isn't a regular file (a
// FIFO or a device named .png would block the reader or never end). Pure; any thread, and
// meant for a worker: decoding a picture at the size limit takes seconds.
class LogoNormaliser
{
public:
    LogoNormaliser() = delete;

    static constexpr qint64 kMaxFileBytes = 20 * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 64'000'000;
    static constexpr int kMaxSide = 1024;
    static constexpr qint64 kMaxUnconvertedBytes = 1'000'000;

    enum class Failure { unreadable, tooLarge, notAnImage, cannotEncode, notAFile };

    // Reads the file (refusing it before reading when it is too large or not a regular file) and
    // normalises it.
    static Result<QByteArray, Failure> importFile(const QString &path);
    static Result<QByteArray, Failure> normalise(const QByteArray &bytes);
    // The size a logo is stored at: longest side at most 1024, each side truncated, never below 1.
    static QSize storedSize(const QSize &pixels);
    // Whether the bytes decode as an image.
    static bool decodes(const QByteArray &bytes);
};

} // namespace quillane
