#include "Vellumcraft/NotePdfWriter.h"

#include "PdfTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// The part as the build made it, loaded by this program as the application loads it.
const QStringList builtPart{QStringLiteral(QUILLANE_MODULE_DIR)};

QByteArray writeSample(const NotePdfWriter &writer)
{
    const auto made = writer.write(*pdftest::SettingsBuilder().build(),
                                   pdftest::sampleNote(QStringLiteral("Spoke with the agent.")));
    EXPECT_TRUE(made.ok());
    return made.ok() ? made.value() : QByteArray();
}

} // namespace

TEST(PdfPart, TheBuiltPartWritesAnArchivalNote)
{
    const auto writer = NotePdfWriter::make(builtPart);
    ASSERT_TRUE(writer.ok()) << writer.error().toStdString();
    const QString path = pdftest::writePdf(QStringLiteral("part.pdf"), writeSample(*writer.value()));
    EXPECT_EQ(pdftest::pageCount(path), 1);
    EXPECT_TRUE(pdftest::pageText(path, 1).contains(QStringLiteral("Spoke with the agent.")));
}

TEST(PdfPart, APartThatIsMissingOrBrokenIsAValue)
{
    testsupport::TempDir empty;
    testsupport::TempDir broken;
    QFile notALibrary(broken.filePath(QStringLiteral("libquillane-pdf.so")));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not a library");
    notALibrary.close();

    for (const QString &folder : {empty.path(), broken.path()}) {
        SCOPED_TRACE(folder.toStdString());
        const auto writer = NotePdfWriter::make({folder});
        ASSERT_FALSE(writer.ok());
        EXPECT_FALSE(writer.error().isEmpty());
    }
}
