#include "app/panel/QtPanelDialogs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnansweringShare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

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

} // namespace
