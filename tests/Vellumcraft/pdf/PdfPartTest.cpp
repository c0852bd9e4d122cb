#include "Vellumcraft/NotePdfWriter.h"
#include "platform/core/PartLoader.h"

#include "PdfTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace quillane;
using testsupport::waitUntil;

namespace {

// The part as the build made it, loaded by this program as the application loads it.
const QStringList builtPart{QStringLiteral(QUILLANE_PART_DIR)};

bool isMapped(const QString &path)
{
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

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

// A part cut short (an interrupted upgrade) would be mapped past the end of its file, which ends the
// program at its first touch: it is refused before it is loaded, as one that is not there is.
TEST(PdfPart, APartThatIsMissingBrokenOrCutShortIsAValue)
{
    const testsupport::UnloadablePartFolders folders(QStringLiteral("pdf"), builtPart.first());
    for (const QString &folder : folders.paths()) {
        SCOPED_TRACE(folder.toStdString());
        const auto writer = NotePdfWriter::make({folder});
        ASSERT_FALSE(writer.ok());
        EXPECT_EQ(writer.error().toStdString(), folders.reasonFor(folder).toStdString());
    }
}

TEST(PdfPart, TheWarmUpLoadsThePartAndAWriteDuringItGetsAWholeOne)
{
    // A copy no other case has loaded: the process maps it only when something loads it.
    testsupport::TempDir folder;
    const QString part = folder.filePath(QStringLiteral("libquillane-pdf.so"));
    ASSERT_TRUE(QFile::copy(QDir(builtPart.first()).filePath(QStringLiteral("libquillane-pdf.so")), part));

    PartLoader::preloadInBackground({QStringLiteral("pdf")}, {folder.path()});
    EXPECT_FALSE(isMapped(part)) << "the warm-up waits for the event loop";
    QCoreApplication::processEvents();

    // Most likely while the worker is still loading it.
    const auto writer = NotePdfWriter::make({folder.path()});
    ASSERT_TRUE(writer.ok()) << writer.error().toStdString();
    EXPECT_TRUE(writeSample(*writer.value()).startsWith("%PDF-"));
}

TEST(PdfPart, TheWarmUpAloneLoadsThePart)
{
    testsupport::TempDir folder;
    const QString part = folder.filePath(QStringLiteral("libquillane-pdf.so"));
    ASSERT_TRUE(QFile::copy(QDir(builtPart.first()).filePath(QStringLiteral("libquillane-pdf.so")), part));

    PartLoader::preloadInBackground({QStringLiteral("pdf")}, {folder.path()});
    EXPECT_TRUE(waitUntil([&] { return isMapped(part); }, 10000));
}
