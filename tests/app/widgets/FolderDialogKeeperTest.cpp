#include "app/widgets/FolderDialogKeeper.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnansweringShare.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// A folder dialog on a folder of a share that answers its looks but holds its listings, as the
// dialog's own thread lists it, then closed: put away by hand, as the panel does, or cancelled
// from the modal chooser the picker, the settings and the guide run. Neither holds the main thread
// beyond a moment, and the dialog goes once the share answers.
TEST(FolderDialogKeeperTest, aDialogClosedOverAHeldListingGoesAwayAtOnceAndIsDeletedOnceTheShareAnswers)
{
    struct Case
    {
        const char *name;
        bool modal;
    };
    const Case cases[] = {{"put away", false}, {"cancelled from the modal chooser", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::UnansweringShare share;
        if (!share.skipReason().isEmpty())
            GTEST_SKIP() << qPrintable(share.skipReason());
        QDir(share.server()).mkpath(QStringLiteral("Matters/SMITH John/Correspondence"));
        const QString smith = share.mountPoint() + QStringLiteral("/Matters/SMITH John");
        QWidget window;
        window.show();
        share.holdOnly(QStringLiteral("readdir"));

        QPointer<QFileDialog> dialog;
        QElapsedTimer sinceClosed;
        if (c.modal) {
            QElapsedTimer shown;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto *open = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!open || !open->isVisible())
                    return;
                dialog = open;
                if (!shown.isValid())
                    shown.start();
                // The dialog's thread starts on the listing the share holds.
                if (shown.elapsed() < 300)
                    return;
                poll.stop();
                sinceClosed.start();
                open->reject();
            });
            poll.start(20);
            std::optional<QUrl> chosen = QUrl();
            share.msHeldBy(
                [&] {
                    chosen = FolderDialogKeeper::shared().choose(&window, {smith}, {});
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                },
                std::chrono::seconds(8));
            EXPECT_EQ(chosen, std::nullopt);
        } else {
            dialog = new QFileDialog(&window, QStringLiteral("Choose"), smith);
            FolderDialogKeeper::follow(dialog);
            dialog->open();
            ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->isVisible(); }));
            testsupport::waitUntil([] { return false; }, 300);
            share.msHeldBy([&] {
                sinceClosed.start();
                dialog->reject();
                FolderDialogKeeper::shared().putAway(dialog);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            });
        }
        ASSERT_TRUE(sinceClosed.isValid()) << "no dialog showed";
        EXPECT_LT(sinceClosed.elapsed(), 1000) << "the main thread waited for the share";
        ASSERT_TRUE(dialog) << "the dialog went while its thread was held";
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->parent(), nullptr) << "the dialog would go with its window";

        share.answerAgain();
        EXPECT_TRUE(testsupport::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        })) << "the dialog stays after the share answered";
    }
}

// The chooser's start folder: the first candidate that answers as a folder, found while the main
// thread runs on; one on a silent share counts as not there once the wait is over, and with none
// left the root is always at hand.
TEST(FolderDialogKeeperTest, theStartFolderIsTheFirstCandidateThatAnswersAsAFolder)
{
    testsupport::UnansweringShare share;
    if (!share.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share.skipReason());
    QDir(share.server()).mkpath(QStringLiteral("Matters"));
    const QString silent = share.mountPoint() + QStringLiteral("/Matters");
    testsupport::TempDir local;
    const QString here = local.mkdir(QStringLiteral("here"));
    const QString missing = local.filePath(QStringLiteral("missing"));
    share.stopAnswering();

    struct Case
    {
        const char *name;
        QStringList candidates;
        QString expected;
    };
    const Case cases[] = {
        {"a folder here", {here, QDir::rootPath()}, here},
        {"a missing folder, then one here", {missing, QString(), here}, here},
        {"a folder of the silent share, then one here", {silent, here}, here},
        {"nothing that answers", {missing, silent}, QDir::rootPath()},
        {"nothing at all", {}, QDir::rootPath()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString start;
        const qint64 held = share.msHeldBy(
            [&] { start = FolderDialogKeeper::answeringFolder(c.candidates, std::chrono::milliseconds(300)); });
        EXPECT_EQ(start, c.expected);
        EXPECT_LT(held, 1000) << "the look waited for the share";
    }
}

} // namespace
