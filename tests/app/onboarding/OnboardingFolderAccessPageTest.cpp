/*
 * Covers choosing the matters folder, first on the page with a fake chooser and then with the
 * standard chooser and a real dialog. In the page tests a click runs the whole path at once: the
 * request goes to the fake, its answer is saved as a bookmark and stored as a path in the
 * settings, and the page turns to its "set" state. Texts and picture are checked against the
 * industry profile in force. The last two tests skip the page and check where the dialog starts,
 * and that cancelling it never waits for a silent share.
 */
#include "app/onboarding/OnboardingFolderAccessPage.h"

#include "app/onboarding/OnboardingView.h"
#include "app/widgets/MiddleElidedLabel.h"
#include "app/widgets/StatusLabel.h"
#include "tests/app/onboarding/OnboardingFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnansweringShare.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillane;
using namespace onboardingtest;

namespace {

class OnboardingFolderAccessPageTest : public ::testing::Test
{
protected:
    // Builds the page on a fresh view from the settings as they stand, so a test of a stored path
    // has to store it before calling this.
    void makePage()
    {
        view = std::make_unique<OnboardingView>(
            h.services(), [] {}, OnboardingPage::standardPages(Qt::blue));
        page = std::make_unique<OnboardingFolderAccessPage>(*view);
    }

    OnboardingHarness h;
    std::unique_ptr<OnboardingView> view;
    std::unique_ptr<OnboardingFolderAccessPage> page;
};

TEST_F(OnboardingFolderAccessPageTest, ChoosingAFolderStoresItsBookmarkAndPath)
{
    testsupport::TempDir dir;
    const QString matters = dir.mkdir(QStringLiteral("Matters"));
    makePage();
    EXPECT_FALSE(page->showsFolderSet());
    EXPECT_EQ(page->chooseButton()->text(), QStringLiteral("Choose Matters Folder…"));
    // Queued before the click, because the fake chooser answers within it; with nothing queued the
    // click would be a cancel.
    h.chooser.answers.push_back(matters);
    page->chooseButton()->click();
    ASSERT_EQ(h.chooser.requests.size(), 1);
    EXPECT_EQ(h.chooser.requests[0].title, QStringLiteral("Select Matters Folder"));
    EXPECT_EQ(h.chooser.requests[0].message,
              QStringLiteral("Choose the top-level folder that holds your matters folders"));
    EXPECT_EQ(h.chooser.requests[0].prompt, QStringLiteral("Choose"));
    // The choice is kept twice, as a URL handed to saveMattersRoot and as a plain path in the
    // settings, and both must name the same folder.
    EXPECT_EQ(h.bookmarks, QList<QUrl>({QUrl::fromLocalFile(matters)}));
    EXPECT_EQ(h.settings.grantedMattersFolderPath(), matters);
    EXPECT_TRUE(page->showsFolderSet());
    EXPECT_EQ(page->status()->text(), QStringLiteral("Matters folder set"));

    // "Change Folder…" cancelled keeps the folder.
    page->changeButton()->click();
    // The one queued answer has been used up, so this second click gets a cancel, which must
    // neither clear the path nor save another bookmark.
    EXPECT_EQ(h.settings.grantedMattersFolderPath(), matters);
    EXPECT_EQ(h.bookmarks.size(), 1);
}

TEST_F(OnboardingFolderAccessPageTest, TheTextsFollowTheProfilesTerms)
{
    struct Case
    {
        IndustryProfile profile;
        QString button, intro, title;
    };
    // The profile's term is put into fixed sentences, in the plural for the button, the title and
    // "your Patients", and in the singular for "a Patient number". With the simple profile, whose
    // term is Folder, that gives "Choose Folders Folder…", which is the expected text and no slip.
    const Case cases[] = {
        {IndustryProfile::simple(), QStringLiteral("Choose Folders Folder…"),
         QStringLiteral("Choose the folder that holds your Folders. Quillane starts the folder picker there and "
                        "searches it when you type a Folder number or name."),
         QStringLiteral("Select Folders Folder")},
        {IndustryProfile::medical(), QStringLiteral("Choose Patients Folder…"),
         QStringLiteral("Choose the folder that holds your Patients. Quillane starts the folder picker there and "
                        "searches it when you type a Patient number or name."),
         QStringLiteral("Select Patients Folder")},
    };
    makePage();
    // One page serves both cases, so its texts have to change while it is open, as soon as the
    // profile is applied.
    for (const Case &c : cases) {
        h.settings.applyIndustryProfile(c.profile);
        EXPECT_EQ(page->chooseButton()->text(), c.button);
        EXPECT_EQ(page->introduction()->text(), c.intro);
        // The dialog's title comes from the view's request and must follow the same terms as the
        // page's button.
        EXPECT_EQ(view->mattersFolderRequest().title, c.title);
    }
}

// The picture is read twice: its rows as drawn, and the one name a screen reader speaks for it.
TEST_F(OnboardingFolderAccessPageTest, ThePictureShowsTheProfilesFolderInsideTheSyncedFolder)
{
    // The drawn row keeps the term's capital, as in "Patients", while the spoken name has it in
    // lower case, as in "a patients folder".
    const struct
    {
        IndustryProfile profile;
        QStringList rows;
        QString spoken;
    } cases[] = {
        {IndustryProfile::legal(),
         {QStringLiteral("Dropbox"), QStringLiteral("Matters")},
         QStringLiteral("Picture of a matters folder inside Dropbox")},
        {IndustryProfile::medical(),
         {QStringLiteral("Dropbox"), QStringLiteral("Patients")},
         QStringLiteral("Picture of a patients folder inside Dropbox")},
        {IndustryProfile::simple(),
         {QStringLiteral("Dropbox"), QStringLiteral("Folders")},
         QStringLiteral("Picture of a folders folder inside Dropbox")},
    };
    makePage();
    page->resize(480, 400);
    page->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spoken.toStdString());
        h.settings.applyIndustryProfile(c.profile);
        QStringList drawn;
        for (QLabel *label : page->illustration()->findChildren<QLabel *>()) {
            // Counts only what a sighted user could read: labels without text and labels hidden
            // within the page are left out.
            if (!label->text().isEmpty() && label->isVisibleTo(page.get()))
                drawn.append(label->text());
        }
        // The hint beside the folder is no folder name, so it is dropped before the rows are
        // compared.
        drawn.removeAll(QStringLiteral("← choose this"));
        // Joining keeps the order in the comparison, so the legal profile must give
        // "Dropbox|Matters", the outer folder first. Standard strings also print readably when the
        // test fails.
        EXPECT_EQ(drawn.join(u'|').toStdString(), c.rows.join(u'|').toStdString());
        QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(page->illustration());
        // Stops the test here when there is no accessible interface, since the next line
        // dereferences it.
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->text(QAccessible::Name).toStdString(), c.spoken.toStdString());
    }
}

TEST_F(OnboardingFolderAccessPageTest, AStoredPathShowsAsSetAndALongOneIsCutInTheMiddle)
{
    QString path = QStringLiteral("/home/user");
    // Starts at 10 characters and adds 26 a round: 153 rounds give 3,988, still under 4,000, so a
    // 154th makes it 4,014. The ending below brings the path to 4,022, far more than a page 480
    // wide can show.
    while (path.size() < 4000)
        path += QStringLiteral("/a-rather-long-folder-name");
    path += QStringLiteral("/Matters");
    h.settings.setGrantedMattersFolderPath(path);
    makePage();
    // What is cut depends on the width the label gets, so the page is sized and shown before the
    // elided text is read.
    page->resize(480, 400);
    page->show();
    EXPECT_TRUE(page->showsFolderSet());
    // The last folder is what tells the user which one was chosen, so the cut has to leave the end
    // of the path readable.
    EXPECT_TRUE(page->pathLabel()->elidedText().endsWith(QStringLiteral("/Matters")));
    EXPECT_TRUE(page->pathLabel()->elidedText().contains(QChar(0x2026)));
    // The tooltip is where the whole path can still be read.
    EXPECT_EQ(page->pathLabel()->toolTip(), path);
    // Cleared elsewhere: the next showing asks again.
    h.settings.setGrantedMattersFolderPath(QString());
    makePage();
    EXPECT_FALSE(page->showsFolderSet());
}

// Started from a terminal or a launcher, the program's working folder is anything but a place of
// the user's: the chooser starts in the home folder unless it is told where.
TEST(OnboardingFolderChooser, StartsInTheHomeFolderUnlessToldWhere)
{
    testsupport::TempDir dir;
    const QString elsewhere = dir.mkdir(QStringLiteral("elsewhere"));
    const QString told = dir.mkdir(QStringLiteral("Matters"));
    // The working folder belongs to the whole process, so it is remembered here and put back at
    // the end; otherwise later tests would run from a temporary folder.
    const QString before = QDir::currentPath();
    QDir::setCurrent(elsewhere);
    // The standard services, not the harness: this test is about the dialog users really get.
    const auto choose = OnboardingServices::standard().chooseFolder;
    // An empty start folder must lead to the home folder, and a given one to itself. The working
    // folder is neither of them, so a dialog that fell back on it would fail both rounds.
    for (const auto &[startFolder, expected] : {std::pair{QString(), QDir::homePath()}, std::pair{told, told}}) {
        const QString shown = testsupport::folderShownByDialog([&] {
            // The dialog has to end without a choice, which the chooser reports as nullopt.
            EXPECT_EQ(choose(nullptr, {QStringLiteral("Choose"), {}, QStringLiteral("Choose"), startFolder}),
                      std::nullopt);
        });
        // Canonical paths are compared because the home or temporary folder may be reached through
        // a symbolic link, giving one folder two spellings.
        EXPECT_EQ(QDir(shown).canonicalPath(), QDir(expected).canonicalPath());
    }
    QDir::setCurrent(before);
}

// The guide's chooser on a folder of a share that holds its listings, as the dialog's own thread
// lists it, cancelled: the guide answers again at once, however long the share stays silent.
TEST(OnboardingFolderChooser, CancelledOverAHeldListingGivesTheMainThreadBackAtOnce)
{
    testsupport::UnansweringShare share;
    // Where the share can't be set up the test is skipped with the reason, rather than failed.
    if (!share.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share.skipReason());
    // Made on the serving side and opened through the mount point below, before the hold is set,
    // so the dialog has a real folder to list.
    QDir(share.server()).mkpath(QStringLiteral("Matters/013456 - SMITH John"));
    const QString matters = share.mountPoint() + QStringLiteral("/Matters");
    QWidget guide;
    guide.show();
    share.holdOnly(QStringLiteral("readdir"));
    // Neither timer is valid until started, and that serves as a flag: shown starts on the first
    // tick that sees the dialog, and sinceCancel marks that the cancel took place.
    QElapsedTimer shown;
    QElapsedTimer sinceCancel;
    QTimer poll;
    // chooseFolder returns only after the dialog has closed, so the cancel has to come from inside
    // the dialog's event loop, where this timer still fires. If the dialog is first seen at 40 ms,
    // ticks up to about 340 ms do nothing and the next one cancels it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (!shown.isValid())
            shown.start();
        // The dialog's thread starts on the listing the share holds.
        if (shown.elapsed() < 300)
            return;
        // Stopped before the reject, so that no later tick can restart sinceCancel. The clock
        // starts before the reject too, so the time spent closing the dialog is counted.
        poll.stop();
        sinceCancel.start();
        dialog->reject();
    });
    poll.start(20);
    // Starts out holding an empty string rather than nothing, so that nullopt below proves the
    // chooser returned a cancel and not merely that it never ran.
    std::optional<QString> chosen = QString();
    share.msHeldBy(
        [&] {
            chosen = OnboardingServices::standard().chooseFolder(
                &guide, {QStringLiteral("Choose"), {}, QStringLiteral("Choose"), matters});
        },
        std::chrono::seconds(8));
    EXPECT_EQ(chosen, std::nullopt);
    // Without a cancel there is no span to measure: elapsed() has no defined result on a timer
    // that was never started.
    ASSERT_TRUE(sinceCancel.isValid()) << "no dialog showed";
    EXPECT_LT(sinceCancel.elapsed(), 1000) << "the main thread waited for the share";
    share.answerAgain();
}

} // namespace
