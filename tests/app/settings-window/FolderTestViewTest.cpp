/*
 * Tries the folder test on real folders in a temporary directory and reads back what the view
 * shows: headline, fields, detail line and status. A test is started by path, by drop, by the
 * chooser or by a settings change, and its answer may arrive later, so the expectations wait until
 * the view is no longer testing. Timers, clock, chooser and accessibility come from the harness,
 * which lets a test step through the fade and script the chooser's answers. Later tests cover
 * answers that arrive out of order and the folder in which the chooser opens.
 */
#include "app/settings-window/FolderTestView.h"
#include "app/widgets/OpacityFade.h"
#include "app/widgets/StatusLabel.h"
#include "app/widgets/Transition.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::testing;
using testsupport::waitUntil;

namespace {

using Fields = QList<QPair<QString, QString>>;

class FolderTestViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name has three parts split by " - ", which the legal profile reads as 013456, SMITH
        // John and Estate of. The second folder lies inside the first, so a test on it has to look
        // upwards to find the number.
        matter = temp.mkdir("013456 - SMITH John - Estate of");
        correspondence = temp.mkdir("013456 - SMITH John - Estate of/Correspondence");
    }
    FolderTestView &view()
    {
        // The view is built on first use, so a test can change the harness before its first call,
        // or reset the pointer to get a fresh view under new conditions.
        if (!m_view)
            m_view = std::make_unique<FolderTestView>("Test a Folder…", "Choose or drop one of your folders.",
                                                      harness.settings, harness.services().chooser, nullptr,
                                                      harness.timers, harness.clock, harness.accessibility);
        return *m_view;
    }
    bool test(const QString &path)
    {
        // Returns false if the wait runs out. Callers wrap it in ASSERT_TRUE, because the labels
        // describe no finished result while a test is still running.
        view().runTest(QUrl::fromLocalFile(path));
        return waitUntil([&] { return !view().isTesting(); });
    }

    SettingsHarness harness;
    testsupport::TempDir temp;
    QString matter;
    QString correspondence;
    // Declared last and so destroyed first, while the settings, timers, clock and accessibility it
    // was built with still exist.
    std::unique_ptr<FolderTestView> m_view;
};

TEST_F(FolderTestViewTest, WhatTheLegalProfileReadsFromAMatterAndItsSubfolder)
{
    const Fields legalFields{{"Matter No.", "013456"}, {"Client", "SMITH John"}, {"Matter Type", "Estate of"}};
    const struct
    {
        const char *name;
        QString path;
        QString detail;
    } cases[] = {
        {"the matter folder", matter, "Notes are saved in SMITH John – Estate of › Correspondence."},
        {"its Correspondence folder", correspondence,
         "Found in “013456 - SMITH John - Estate of”, above the folder you chose. Notes are saved in SMITH John – "
         "Estate of › Correspondence."},
    };
    // Before the first test the status line holds the prompt given to the constructor, and the
    // result block takes no part in the layout.
    EXPECT_EQ(view().statusLabel()->text(), "Choose or drop one of your folders.");
    EXPECT_TRUE(view().resultBlock()->isHidden());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test(c.path));
        ASSERT_TRUE(view().result().has_value());
        EXPECT_TRUE(view().result()->isParsed);
        EXPECT_EQ(view().headline()->text(), "Recognised as a matter folder.");
        EXPECT_EQ(view().headline()->kind(), StatusLabel::Kind::ok);
        // Both folders must give the same fields. Just the detail line tells them apart, by naming
        // the parent in which the match was found.
        EXPECT_EQ(view().shownFields(), legalFields);
        EXPECT_EQ(view().detailLabel()->text(), c.detail);
        EXPECT_FALSE(view().resultBlock()->isHidden());
    }
    // The loop ends on the subfolder, so the status names that one. The label has the short name
    // and the tooltip the full path.
    EXPECT_EQ(view().statusLabel()->text(), "Tested: Correspondence");
    EXPECT_EQ(view().statusLabel()->toolTip(), correspondence);
}

// On screen the result fades in, and what it shows can be selected while it does; under Reduce
// Motion it is there at once.
TEST_F(FolderTestViewTest, TheResultFadesInAndCanBeSelectedMeanwhile)
{
    // The view has to be shown before the test runs, since the fade belongs to a result that
    // appears on screen.
    view().show();
    ASSERT_TRUE(test(matter));
    const OpacityFade &fade = view().resultFade();
    EXPECT_FALSE(view().resultBlock()->isHidden());
    EXPECT_TRUE(fade.isFading());
    EXPECT_DOUBLE_EQ(fade.opacity(), 0.0);
    // The wide bounds check that the fade is under way at half time without fixing the shape of
    // its curve.
    harness.timers.advanceMs(OpacityFade::durationMs / 2);
    EXPECT_GT(fade.opacity(), 0.05);
    EXPECT_LT(fade.opacity(), 0.95);

    // The value's label is found by its text. A double click selects one word, and 013456 is a
    // single word, so the whole number should end up selected.
    QLabel *number = nullptr;
    for (QLabel *label : view().resultBlock()->findChildren<QLabel *>())
        if (label->text() == "013456")
            number = label;
    ASSERT_NE(number, nullptr);
    QTest::mouseDClick(number, Qt::LeftButton, {}, number->rect().center());
    EXPECT_EQ(number->selectedText(), "013456") << "the value is selected while the result fades in";

    // Half a duration has already passed, so this brings the total to one and a half durations
    // plus a frame, well past the end of the fade.
    harness.timers.advanceMs(OpacityFade::durationMs + Transition::frameMs);
    EXPECT_FALSE(fade.isFading());
    EXPECT_DOUBLE_EQ(fade.opacity(), 1.0);
    // The graphics effect has to be gone once the fade is over, not merely left at full opacity.
    EXPECT_EQ(view().resultBlock()->graphicsEffect(), nullptr);

    // A new view is needed here, as the old one has already faded in. Reduce Motion is set before
    // the new view is built and shown.
    m_view.reset();
    harness.accessibility.setReduceMotion(true);
    view().show();
    ASSERT_TRUE(test(matter));
    EXPECT_FALSE(view().resultFade().isFading());
    EXPECT_DOUBLE_EQ(view().resultFade().opacity(), 1.0);
}

TEST_F(FolderTestViewTest, ASettingsChangeRunsTheTestAgain)
{
    ASSERT_TRUE(test(matter));
    harness.settings.setEnableMatterParsing(false);
    // Waiting for isTesting() to turn false is not enough, since that may also hold before the new
    // test begins. The second condition waits for the changed result, and is read just when no
    // test is running.
    ASSERT_TRUE(waitUntil([&] { return !view().isTesting() && !view().result()->isParsed; }));
    EXPECT_EQ(view().headline()->text(), "Reading details from folder names is turned off.");
    EXPECT_TRUE(view().shownFields().isEmpty());
    // With parsing off the folder name is used whole, so the destination reads "013456 - SMITH
    // John - Estate of" where the parsed form was "SMITH John – Estate of".
    EXPECT_EQ(view().detailLabel()->text(),
              "Notes are named after the folder. Turn on “Read details from folder names” to fill in the Matter No. "
              "and Client. Notes are saved in 013456 - SMITH John - Estate of › Correspondence.");
}

TEST_F(FolderTestViewTest, UnrecognisedAndVanishedFolders)
{
    const QString smith = temp.mkdir("Smith Estate");
    ASSERT_TRUE(test(smith));
    EXPECT_EQ(view().headline()->text(), "“Smith Estate” doesn't start with a matter number.");
    EXPECT_EQ(view().headline()->kind(), StatusLabel::Kind::warning);
    // An unrecognised folder is still usable: the detail line explains the expected naming and
    // says where notes go all the same.
    EXPECT_EQ(view().detailLabel()->text(),
              "With “Name starts with a number”, matter folders are named like “013456 - SMITH John - Estate of”. "
              "Notes are saved in Smith Estate.");

    // The folder is made and then removed, which gives a well-formed path with nothing behind it.
    const QString gone = temp.mkdir("Gone");
    QDir(gone).removeRecursively();
    ASSERT_TRUE(test(gone));
    EXPECT_EQ(view().headline()->text(), "Quillane can't open “Gone”.");
    EXPECT_EQ(view().detailLabel()->text(),
              "Check that the folder still exists and that you can open it in the file manager.");
}

TEST_F(FolderTestViewTest, DropsTakeTheFirstLocalItem)
{
    const QString letter = temp.writeFile("013456 - SMITH John - Estate of/Letter.pdf", "%PDF");
    // The order of the cases matters. The refused link comes first, while the status still shows
    // the opening prompt; after an accepted drop it would show the last tested item.
    const struct
    {
        const char *name;
        QList<QUrl> urls;
        bool taken;
        QString status;
    } cases[] = {
        {"a web link only", {QUrl("https://example.com/folder")}, false, "Choose or drop one of your folders."},
        {"three folders",
         {QUrl::fromLocalFile(matter), QUrl::fromLocalFile(correspondence), QUrl::fromLocalFile(temp.path())},
         true,
         "Tested: 013456 - SMITH John - Estate of"},
        {"a file", {QUrl("https://example.com"), QUrl::fromLocalFile(letter)}, true, "Tested: Letter.pdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view().handleDrop(c.urls), c.taken);
        EXPECT_EQ(view().statusLabel()->text(), c.status);
        // A refused drop starts no test, so this returns at once. After an accepted one it keeps
        // the next case from starting on an unfinished test.
        ASSERT_TRUE(waitUntil([&] { return !view().isTesting(); }));
    }
    // The last case skipped the web link and tested Letter.pdf, a file inside the matter folder,
    // so the match is reported as lying above the dropped item.
    EXPECT_TRUE(
        view().detailLabel()->text().startsWith("Found in “013456 - SMITH John - Estate of”, above the folder"));
}

// Two tests in flight: whichever answer comes first, only the latest test's answer shows.
TEST_F(FolderTestViewTest, OnlyTheLatestTestsAnswerShows)
{
    // Questions held here and answered in reverse order.
    struct Question
    {
        QUrl url;
        MatterContextResolver::Configuration configuration;
        std::function<void(std::optional<MatterContext>)> answer;
    };
    QList<Question> questions;
    // With this resolver in place no test finishes by itself: each question waits in the list
    // until answer() is called with its index.
    view().setResolver([&](const QUrl &url, const MatterContextResolver::Configuration &configuration,
                           std::function<void(std::optional<MatterContext>)> answer) {
        questions.append({url, configuration, std::move(answer)});
    });
    auto answer = [&](int i) {
        const Question &q = questions.at(i);
        // The real resolver runs with the configuration stored in the question, so a late answer
        // still reflects the settings in force when it was asked.
        q.answer(MatterContextResolver(q.configuration).resolve(q.url));
    };
    const QString smith = temp.mkdir("Smith Estate");
    const struct
    {
        const char *name;
        std::function<void()> second;
        const char *headline;
    } cases[] = {
        {"another folder chosen meanwhile", [&] { view().runTest(QUrl::fromLocalFile(smith)); },
         "“Smith Estate” doesn't start with a matter number."},
        {"the same folder under changed settings", [&] { harness.settings.setEnableMatterParsing(false); },
         "Reading details from folder names is turned off."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        harness.settings.setEnableMatterParsing(true);
        // Turning parsing back on can itself repeat the last test and add a question. The list is
        // emptied again so that the count of 2 below covers just the two tests started here.
        questions.clear();
        view().runTest(QUrl::fromLocalFile(matter));
        c.second();
        ASSERT_EQ(questions.size(), 2);
        // The newer question is answered first. The view must then count as finished, although
        // question 0 is still open.
        answer(1);
        EXPECT_FALSE(view().isTesting());
        answer(0); // late, and older: dropped
        EXPECT_EQ(view().headline()->text(), QString::fromUtf8(c.headline));
    }
}

TEST_F(FolderTestViewTest, TheChooserStartsNearTheLastTestOrInTheMattersFolder)
{
    harness.settings.setGrantedMattersFolderPath(temp.path());
    view().chooseFolder(); // cancelled: nothing changes
    ASSERT_EQ(harness.folderRequests.size(), 1);
    // No test has run yet, so the request starts in the matters folder.
    EXPECT_EQ(harness.folderRequests.last().startFolder, temp.path());
    EXPECT_EQ(harness.folderRequests.last().message, "Choose one of your matter folders (or a folder inside one)");
    EXPECT_FALSE(view().testedFolder().has_value());
    // The queued path is what the next chooser call returns, in place of a cancel.
    harness.folderAnswers.enqueue(correspondence);
    view().chooseFolder();
    ASSERT_TRUE(waitUntil([&] { return !view().isTesting(); }));
    view().chooseFolder();
    // The last tested folder was Correspondence, so the chooser starts one level up, in the matter
    // folder that contains it.
    EXPECT_EQ(harness.folderRequests.last().startFolder, matter);
}

// "Try It with a Folder…" in the welcome guide, with the dialog the application shows. Started from a
// terminal or a launcher, the program's working folder is no place of the user's (from a clone, it
// was the program's own source folder): the dialog opens in the matters folder, else at home.
TEST_F(FolderTestViewTest, TheDialogOpensInTheMattersFolderElseAtHome)
{
    const QString elsewhere = temp.mkdir("elsewhere");
    const QString before = QDir::currentPath();
    // The working folder is moved to a place that is neither expected answer, so a dialog that
    // falls back to it is caught.
    QDir::setCurrent(elsewhere);
    // This view gets the application's own dialogs instead of the harness chooser, because the
    // start folder is read from the dialog itself.
    FolderTestView guideTest("Try It with a Folder…", "Check one of your own folders.", harness.settings,
                             SettingsFileChooser::dialogs());
    // An empty path means that no matters folder is set, and home is expected; with a path set,
    // that path is.
    for (const auto &[mattersFolder, expected] :
         {std::pair{QString(), QDir::homePath()}, std::pair{temp.path(), temp.path()}}) {
        harness.settings.setGrantedMattersFolderPath(mattersFolder);
        const QString shown = testsupport::folderShownByDialog([&] { guideTest.chooseFolder(); });
        // Canonical paths are compared, so a symbolic link on the way to the temporary or home
        // folder makes no difference.
        EXPECT_EQ(QDir(shown).canonicalPath(), QDir(expected).canonicalPath()) << mattersFolder.toStdString();
        EXPECT_FALSE(guideTest.testedFolder().has_value());
    }
    // The working folder belongs to the whole process, so it is put back for the tests that run
    // after this one.
    QDir::setCurrent(before);
}

} // namespace
