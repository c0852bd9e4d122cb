#include "app/panel/FileNamePreview.h"

#include "tests/app/panel/FakeNoteFolderLister.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// Each step of the panel's date field asks for the next number again. While the share holding the
// save folder keeps the first scan waiting, the steps must neither take a thread each nor all scan
// once it answers: the newest waits for the held scan, and its number is the one shown.
TEST(FileNamePreview, stepsOfTheDateWhileTheFolderDoesntAnswerScanItOnceMore)
{
    const QString folder = QStringLiteral("/share/SMITH John/Correspondence");
    auto lister = std::make_shared<FakeNoteFolderLister>();
    lister->setEntries(folder,
                       {QStringLiteral("2026-01-08 01 File Note.pdf"), QStringLiteral("2026-01-08 02 File Note.pdf"),
                        QStringLiteral("2026-01-09 01 File Note.pdf")});
    lister->holdBack(folder);
    FileNamePreview preview(lister);
    const int threads = testsupport::threadsOfThisProcess();

    const QDateTime first(QDate(2026, 1, 1), QTime(9, 0));
    for (int step = 0; step < 100; ++step)
        preview.refresh(QUrl::fromLocalFile(folder), first.addDays(step % 30), std::nullopt);
    preview.refresh(QUrl::fromLocalFile(folder), QDateTime(QDate(2026, 1, 8), QTime(9, 0)), std::nullopt);
    EXPECT_LE(testsupport::threadsOfThisProcess(), threads + 1) << "the steps took a thread each";

    lister->release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::threadsOfThisProcess() <= threads; }));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(lister->listings(), 2) << "the folder was scanned for steps that were passed";
    EXPECT_EQ(preview.increment(), 3);
}

} // namespace
