#pragma once

#include <QByteArray>
#include <QStringList>

namespace pdftest {

// What keeps a file from being the PDF/A-2B it claims to be, one line per fault; empty when
// nothing does. No validator is packaged here, so the PDF tests apply this to every PDF they
// write: header comment with binary bytes, trailer /ID, no encryption, nothing after %%EOF, no
// /Interpolate true, no transfer functions, no JavaScript or launch actions, an output intent with
// an embedded ICC profile, an unfiltered XMP stream with pdfaid part 2 and conformance B, every font embedded, and the
// document information agreeing with the XMP on title, author, subject, keywords, creator,
// producer and dates.
QStringList archivalProblems(const QByteArray &pdf);

} // namespace pdftest
