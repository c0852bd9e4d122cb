#include "app/panel/QtPanelDialogs.h"
#include "platform/core/OwnThreadRunner.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnansweringShare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillane;

namespace {

// The panel's folder dialog on a folder of a share that answers its looks but holds its listings,
// as the dialog's own thread lists it: putting the dialog away, by cancelling it or with the panel
// going, holds the main thread no longer than a moment, answers the panel only when it is still
// there, and the dialog goes once the share answers.
TEST(QtPanelDialogsTest, aFolderDialogOverAHeldListingGoesAwayAtOnceAndIsDeletedOnceTheShareAnswers)
{
    struct Case
    {
        const char *name;
        bool windowGoes;
    };
    const Case cases[] = {{"cancelled", false}, {"the panel goes with the dialog open", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::UnansweringShare share;
        if (!share.skipReason().isEmpty())
            GTEST_SKIP() << qPrintable(share.skipReason());
        QDir(share.server()).mkpath(QStringLiteral("Matters/SMITH John/Correspondence"));
        const QString smith = share.mountPoint() + QStringLiteral("/Matters/SMITH John");

        auto window = std::make_unique<QWidget>();
        window->show();
        QtPanelDialogs dialogs;
        int answers = 0;
        std::optional<QUrl> chosen;
        share.holdOnly(QStringLiteral("readdir"));
        dialogs.chooseFolder(window.get(), {QStringLiteral("Choose"), QString(), QStringLiteral("Save Here"), smith},
                             [&](const std::optional<QUrl> &folder) {
                                 ++answers;
                                 chosen = folder;
                             });
        QPointer<QFileDialog> dialog = window->findChild<QFileDialog *>();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->isVisible(); }));
        // The dialog's thread starts on the listing the share holds.
        testsupport::waitUntil([] { return false; }, 300);

        const qint64 held = share.msHeldBy([&] {
            if (c.windowGoes) {
                dialogs.letGo(window.get());
                window.reset();
            } else {
                dialog->reject();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        EXPECT_LT(held, 1000) << "the main thread waited for the share";
        EXPECT_EQ(answers, c.windowGoes ? 0 : 1);
        EXPECT_EQ(chosen, std::nullopt);
        ASSERT_TRUE(dialog) << "the dialog went while its thread was held";
        EXPECT_FALSE(dialog->isVisible());

        share.answerAgain();
        EXPECT_TRUE(testsupport::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        })) << "the dialog stays after the share answered";
    }
}

// The dialog asked for and cancelled again and again over the same held folder: the looks that wait
// for the folder on the dialogs' behalf keep one thread between them, whatever the count, and every
// dialog goes once the share answers.
TEST(QtPanelDialogsTest, dialogsPutAwayOverOneHeldFolderWaitOnOneThread)
{
    testsupport::UnansweringShare share;
    if (!share.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share.skipReason());
    QDir(share.server()).mkpath(QStringLiteral("Matters/SMITH John"));
    const QString smith = share.mountPoint() + QStringLiteral("/Matters/SMITH John");
    QWidget window;
    window.show();
    QtPanelDialogs dialogs;
    const int busy = OwnThreadRunner::shared().busyThreads();
    share.holdOnly(QStringLiteral("readdir"));
    QList<QPointer<QFileDialog>> putAway;
    for (int i = 0; i < 5; ++i) {
        dialogs.chooseFolder(&window, {QStringLiteral("Choose"), QString(), QStringLiteral("Save Here"), smith},
                             [](const std::optional<QUrl> &) {});
        QPointer<QFileDialog> dialog = window.findChild<QFileDialog *>();
        ASSERT_TRUE(dialog);
        putAway.append(dialog);
        dialog->reject();
    }
    testsupport::waitUntil([] { return false; }, 300);
    EXPECT_LE(OwnThreadRunner::shared().busyThreads(), busy + 1);

    share.answerAgain();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return std::all_of(putAway.begin(), putAway.end(), [](const auto &d) { return d.isNull(); });
    })) << "a dialog stays after the share answered";
}

// A folder dialog goes back first to where the last one was, on the main thread: after one that
// showed a folder of a share gone silent since, the next one, on a folder of this computer, must
// still open at once.
TEST(QtPanelDialogsTest, aDialogAfterOneOnANowSilentShareOpensAtOnce)
{
    testsupport::UnansweringShare share;
    if (!share.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share.skipReason());
    QDir(share.server()).mkpath(QStringLiteral("Matters/SMITH John"));
    const QString smith = share.mountPoint() + QStringLiteral("/Matters/SMITH John");
    testsupport::TempDir local;
    QWidget window;
    window.show();
    QtPanelDialogs dialogs;
    const QtPanelDialogs::FolderRequest onTheShare{QStringLiteral("Choose"), QString(), QStringLiteral("Save Here"),
                                                   smith};
    dialogs.chooseFolder(&window, onTheShare, [](const std::optional<QUrl> &) {});
    QPointer<QFileDialog> first = window.findChild<QFileDialog *>();
    ASSERT_TRUE(first);
    first->reject();
    // Put away and deleted, it leaves where it was in Qt's settings, as a dialog of an earlier run
    // would.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return first.isNull();
    }));

    share.stopAnswering();
    QtPanelDialogs::FolderRequest here = onTheShare;
    here.startFolder = local.path();
    const qint64 held = share.msHeldBy(
        [&] { dialogs.chooseFolder(&window, here, [](const std::optional<QUrl> &) {}); });
    EXPECT_LT(held, 1000) << "the dialog went back to the silent share first";
    QFileDialog *second = window.findChild<QFileDialog *>();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->directory().absolutePath(), QDir(local.path()).absolutePath());
    second->reject();
}

} // namespace
