/*
 * Tests the test suite's own archival checker. It generates one PDF, confirms that the checker
 * finds nothing to report, and then derives damaged copies from it, some by editing bytes and most
 * by changing objects through qpdf and writing the file again. Each copy is passed to
 * archivalProblems, and one of the lines returned must start with the expected text. Other tests
 * rely on that checker, so a fault it missed would go unseen there too.
 */
#include "ArchivalCheck.h"
#include "PdfTestSupport.h"

#include "Vellumcraft/pdf/PDFGenerator.h"

// Must be defined before the first qpdf header is included. The value 4 removes qpdf's old
// PointerHolder type, leaving std::shared_ptr, which the code below uses for the buffer.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include <functional>

using namespace quillane;
using namespace pdftest;

namespace {

// The archival check must itself catch each fault it claims to: a good note, then the same note
// with one fault put in through qpdf.
QByteArray rewritten(const QByteArray &good, const std::function<void(QPDF &)> &change)
{
    QPDF pdf;
    // qpdf reads from this memory as it needs objects and does not take a copy, so the bytes must
    // outlive the QPDF object; the reference parameter ensures that for this call.
    pdf.processMemoryFile("good.pdf", good.constData(), size_t(good.size()));
    change(pdf);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Derives the file's /ID from its content instead of the time, so the same change gives the
    // same bytes on each run.
    writer.setDeterministicID(true);
    writer.write();
    // The buffer exists only after write() has run. It is copied into the QByteArray, because it
    // may be freed when this function returns.
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The handle refers to the dictionary inside the document, so replaceKey on the returned value
// changes the file that is about to be written.
QPDFObjectHandle info(QPDF &pdf)
{
    return pdf.getTrailer().getKey("/Info");
}

TEST(ArchivalCheck, CatchesEachFault)
{
    const auto made = PDFGenerator(SettingsBuilder().build()).generate(sampleNote(QStringLiteral("Body.")));
    ASSERT_TRUE(made.ok());
    const QByteArray good = made.value();
    // The baseline must be free of problems; otherwise a line found below might have been there
    // before the change.
    EXPECT_EQ(archivalProblems(good), QStringList());

    struct Case
    {
        const char *name;
        QByteArray pdf;
        const char *problem; // the start of the line expected among the problems
    };
    // The header comment starts at byte 9, after a first line such as "%PDF-1.7" and its line
    // feed. It is replaced by five ASCII bytes, the same length, so the offsets in the
    // cross-reference table still hold.
    const Case cases[] = {
        {"trailing data", good + "junk", "data after %%EOF"},
        {"no binary comment", QByteArray(good).replace(9, 5, "%abcd"), "header comment"},
        {"title differs",
         rewritten(good, [](QPDF &p) { info(p).replaceKey("/Title", QPDFObjectHandle::newUnicodeString("Other")); }),
         "/Title"},
        {"keywords only in the information",
         rewritten(good, [](QPDF &p) { info(p).replaceKey("/Keywords", QPDFObjectHandle::newString("x")); }),
         "/Keywords"},
        {"date without D:",
         rewritten(
             good,
             [](QPDF &p) { info(p).replaceKey("/CreationDate", QPDFObjectHandle::newString("20260108143000Z")); }),
         "/CreationDate"},
        {"interpolation",
         rewritten(good,
                   [](QPDF &p) { p.getRoot().replaceKey("/X", QPDFObjectHandle::parse("<< /Interpolate true >>")); }),
         "/Interpolate true"},
        {"transfer function",
         rewritten(good,
                   [](QPDF &p) {
                       // The writer leaves out objects that nothing refers to, so this dictionary
                       // is hung on the catalog under /X to make it reach the file.
                       p.getRoot().replaceKey("/X", QPDFObjectHandle::parse("<< /Type /ExtGState /TR /Identity >>"));
                   }),
         "transfer function"},
        {"JavaScript",
         rewritten(good,
                   [](QPDF &p) {
                       p.getRoot().replaceKey("/OpenAction", QPDFObjectHandle::parse("<< /S /JavaScript /JS (x) >>"));
                   }),
         "JavaScript"},
        {"launch",
         rewritten(good,
                   [](QPDF &p) { p.getRoot().replaceKey("/OpenAction", QPDFObjectHandle::parse("<< /S /Launch >>")); }),
         "JavaScript or launch"},
        {"no output intent", rewritten(good, [](QPDF &p) { p.getRoot().removeKey("/OutputIntents"); }),
         "no PDF/A output intent"},
        {"no XMP", rewritten(good, [](QPDF &p) { p.getRoot().removeKey("/Metadata"); }), "no XMP"},
        {"font not embedded",
         rewritten(
             good,
             [](QPDF &p) {
                 // The descriptor has no font file entry, which is what makes the font count as
                 // not embedded. It is made an indirect object, as fonts usually are in a PDF.
                 p.getRoot().replaceKey(
                     "/X",
                     p.makeIndirectObject(QPDFObjectHandle::parse(
                         "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FontDescriptor << /Type /FontDescriptor >> >>")));
             }),
         "font not embedded"},
        {"not a PDF", QByteArray("%PDF-1.7\n%\xE2\xE3\xCF\xD3\nnothing\n%%EOF\n"), "unreadable"},
    };
    for (const Case &c : cases) {
        const QStringList problems = archivalProblems(c.pdf);
        // One change may cause several complaints, so a single matching line is enough and the
        // others are ignored.
        const bool found = std::any_of(problems.begin(), problems.end(),
                                       [&c](const QString &p) { return p.startsWith(QLatin1String(c.problem)); });
        EXPECT_TRUE(found) << c.name << ": " << problems.join(QStringLiteral("; ")).toStdString();
    }
}

} // namespace
