#pragma once

#include "platform/pdf/DrawingContext.h"

#include <QByteArray>

#include <optional>

namespace quillane::pdf {

// Completes a finished PDF as an archival, tagged file: marks it as tagged (/MarkInfo), writes the
// document information and an XMP metadata stream that identifies it as PDF/A-2B and repeats it,
// from one cleaned copy of the texts (DocumentInfo::cleaned) and one moment, adds an sRGB output
// intent, and writes a trailer /ID.
class ArchivalFinisher
{
public:
    // The finished file, or nothing when the input cannot be read or rewritten.
    static std::optional<QByteArray> finish(const QByteArray &pdf, const DocumentInfo &info);

    // The XMP packet for the document information (exposed for tests).
    static QByteArray xmpPacket(const DocumentInfo &info, const QString &producer);
    // An sRGB IEC61966-2.1 ICC profile, made once.
    static const QByteArray &srgbProfile();
};

} // namespace quillane::pdf
