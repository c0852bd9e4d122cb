/*
 * Tests the filing settings pane: the rules for folder names, switching profile, the status of the
 * matters folder, the file manager's answers and the new file types. The fixture builds one pane
 * on first use, and the harness stands in for settings, timers, folder chooser and file manager,
 * so a test decides when time passes and when an answer comes. Folder checks run off the main
 * thread; tests hold them back with a semaphore and wait for the pane to take in the result. What
 * a pane should see on appearing must be set before the first call of pane().
 */
#include "app/settings-window/FilingSettingsPane.h"
#include "app/widgets/StatusLabel.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

using namespace quillane;
using namespace quillane::testing;
using testsupport::waitUntil;

namespace {

// Names are split at commas and lose spaces and tabs at both ends. Empty ones are dropped, and so
// are "." and ".." and names with a slash, while duplicates stay.
TEST(FilingRulesTest, SubfolderListsKeepOnlyUsableNames)
{
    const struct
    {
        const char *text;
        QStringList names;
    } cases[] = {
        {"Correspondence ,, Notes,", {"Correspondence", "Notes"}},
        {",,,", {}},
        {"Notes, Notes", {"Notes", "Notes"}},
        {"\tLetters\t, Working Papers ", {"Letters", "Working Papers"}},
        {"Notes\n", {"Notes\n"}}, // line breaks are not trimmed
        {"../Elsewhere, .., ., Letters/2026, Notes", {"Notes"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FilingSettingsPane::parseSubfolderNames(QString::fromUtf8(c.text)), c.names);
    }
    // Not in the table, because a const char * would end at the NUL. The name that holds it is
    // dropped whole, not shortened to "Bad".
    const QString withNul = QStringLiteral("Bad") + QChar(u'\0') + QStringLiteral("Name, Notes");
    EXPECT_EQ(FilingSettingsPane::parseSubfolderNames(withNul), QStringList{"Notes"});
}

// Two stages: the filter takes slashes and colons out of the text, and the commit trims it and
// puts "Correspondence" in place of a name that is blank, "." or "..".
TEST(FilingRulesTest, TheFallbackFolderNameIsFilteredAndCommitted)
{
    EXPECT_EQ(FilingSettingsPane::filterFallbackName("Corr/esp:ondence"), "Correspondence");
    const struct
    {
        const char *stored;
        const char *committed;
    } cases[] = {{"  Letters\t", "Letters"},
                 {"", "Correspondence"},
                 {"   ", "Correspondence"},
                 {"..", "Correspondence"},
                 {".", "Correspondence"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(FilingSettingsPane::committedFallbackName(c.stored), c.committed);
    }
}

class FilingPaneTest : public ::testing::Test
{
protected:
    // Builds the pane at the first call and makes it appear, which already starts a folder check
    // and questions to the file manager. Later calls return the same pane until TearDown drops it.
    FilingSettingsPane &pane()
    {
        if (!m_pane) {
            m_pane = std::make_unique<FilingSettingsPane>(harness.services());
            m_pane->appear();
        }
        return *m_pane;
    }
    // Picks a profile the way a user would.
    void choose(const IndustryProfile &profile)
    {
        pane().profilePicker()->setCurrentIndex(int(IndustryProfile::builtIns().indexOf(profile)));
        // setCurrentIndex doesn't emit activated, which QComboBox keeps for choices made by the
        // user, so the test emits it itself.
        emit pane().profilePicker()->activated(pane().profilePicker()->currentIndex());
    }
    // Destroys the pane first and then runs the events still waiting, while the harness exists.
    // One test also calls this half-way to start afresh; with no pane left the reset does nothing.
    void TearDown() override
    {
        m_pane.reset();
        QCoreApplication::processEvents();
    }

    SettingsHarness harness;
    testsupport::TempDir temp;
    std::unique_ptr<FilingSettingsPane> m_pane;
};

// With settings still at the profile's defaults nothing of the user's would be lost, so no
// question is asked. Labels, headings and footers take the new profile's words at once.
TEST_F(FilingPaneTest, UntouchedSettingsSwitchProfileAtOnce)
{
    choose(IndustryProfile::medical());
    EXPECT_EQ(pane().profileAlert(), nullptr);
    EXPECT_EQ(harness.settings.industryProfile(), IndustryProfile::medical());
    EXPECT_EQ(FolderDetectionMethod::Value(harness.settings.folderDetectionMethod()),
              FolderDetectionMethod::anyParseable);
    EXPECT_EQ(pane().subfolderField()->text(), "Records, Notes, Correspondence");
    EXPECT_EQ(pane().headerOf(2)->text(), "Patient Folders");
    EXPECT_EQ(pane().headerOf(4)->text(), "Patients Folder");
    EXPECT_EQ(pane().footerOf(4)->text(),
              "Your top-level patients folder: where the folder picker starts and what patient search looks through. "
              "Links from other apps (quillane://) are only accepted for folders inside it.");

    choose(IndustryProfile::simple());
    // The label's parent is the whole row, which is hidden because this profile reads nothing from
    // folder names.
    EXPECT_TRUE(pane().exampleValue()->parentWidget()->isHidden());
    EXPECT_EQ(pane().footerOf(1)->text(),
              "Simple doesn't read folder names: notes are saved in the folder you choose.");
    EXPECT_TRUE(pane().subfolderField()->parentWidget()->isHidden());
    EXPECT_EQ(pane().footerOf(3)->text(), "Notes go straight into the folder folder.");
}

TEST_F(FilingPaneTest, ChangedSettingsAskBeforeASwitch)
{
    // Subfolder names of the user's own are among the settings a switch would replace, so the pane
    // has to ask.
    harness.settings.setSubfolderNames({"Letters"});
    harness.settings.setCorrespondenceFolderName("Mail");
    // Cancel comes first: it leaves the changed settings as they were, so the second round is
    // asked the same question. After Switch the names would be the new profile's defaults.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "Switch" : "Cancel");
        choose(IndustryProfile::medical());
        QMessageBox *alert = pane().profileAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->informativeText(),
                  "Switching to Medical replaces your folder detection, save location and subfolder settings with the "
                  "profile's defaults.");
        EXPECT_EQ(pane().profilePicker()->currentText(), "Legal"); // not switched yet
        const auto buttons = alert->buttons();
        for (QAbstractButton *b : buttons) {
            if (b->text() == (confirm ? "Switch" : "Cancel"))
                b->click();
        }
        // Either answer ends the pending switch; one left behind could be applied later.
        EXPECT_FALSE(pane().pendingProfile().has_value());
        EXPECT_EQ(harness.settings.industryProfile(), confirm ? IndustryProfile::medical() : IndustryProfile::legal());
        EXPECT_EQ(pane().profilePicker()->currentText(), confirm ? "Medical" : "Legal");
        // The fallback folder name isn't among the things the alert says it replaces, and it
        // outlasts a confirmed switch too.
        EXPECT_EQ(harness.settings.correspondenceFolderName(), "Mail");
    }
    EXPECT_EQ(pane().subfolderField()->text(), "Records, Notes, Correspondence");
}

TEST_F(FilingPaneTest, SubfolderFieldStoresAsTypedAndTidiesOnCommit)
{
    QLineEdit *field = pane().subfolderField();
    field->setText("Correspondence ,, Notes,");
    // setText doesn't emit textEdited, which QLineEdit keeps for typing, so the tests send it by
    // hand.
    emit field->textEdited(field->text());
    EXPECT_EQ(harness.settings.subfolderNames(), QStringList({"Correspondence", "Notes"}));
    // The setting is already tidy while the field keeps the stray commas: rewriting it now would
    // disturb someone still typing. It is tidied when editing finishes.
    EXPECT_EQ(field->text(), "Correspondence ,, Notes,");
    emit field->editingFinished();
    EXPECT_EQ(field->text(), "Correspondence, Notes");

    field->setText("");
    emit field->textEdited("");
    EXPECT_TRUE(harness.settings.subfolderNames().isEmpty());
    // With no subfolders listed, the row for the fallback folder name has to be showing.
    EXPECT_FALSE(pane().fallbackRow()->isHidden());
    QLineEdit *fallback = pane().fallbackField();
    fallback->setText("Corr/esp:ondence");
    emit fallback->textEdited(fallback->text());
    EXPECT_EQ(harness.settings.correspondenceFolderName(), "Correspondence");
    // The filter has no slash or colon to remove here, so it is the commit that has to replace
    // this name.
    fallback->setText("..");
    emit fallback->textEdited(fallback->text());
    emit fallback->editingFinished();
    EXPECT_EQ(harness.settings.correspondenceFolderName(), "Correspondence");
}

TEST_F(FilingPaneTest, TheMattersFolderReadsCheckingUntilItsAnswer)
{
    // Each check takes one permit before it looks at the folder, so the test can see the pane
    // between question and answer.
    QSemaphore release;
    // Atomic because the checks count on a thread other than the one that reads it.
    std::atomic<int> checked = 0;
    harness.checkMattersFolder = [&](const QString &path) {
        release.acquire();
        const MattersFolderStatus status = MattersFolderStatus::check(path);
        ++checked;
        return status;
    };
    EXPECT_TRUE(pane().mattersPath()->parentWidget()->isHidden());
    EXPECT_EQ(pane().mattersButton()->text(), "Choose Folder…");
    EXPECT_EQ(pane().mattersButton()->accessibleName(), "Choose matters folder");
    release.release(); // the check made on appearing, for no folder

    harness.folderAnswers.enqueue(temp.path());
    pane().chooseMattersFolder();
    EXPECT_EQ(harness.folderRequests.last().title, "Choose Matters Folder");
    EXPECT_EQ(harness.settings.grantedMattersFolderPath(), temp.path());
    // Certain to be seen, as this folder's check can't finish before the release below.
    EXPECT_EQ(pane().mattersStatus()->text(), "Checking…");
    EXPECT_EQ(pane().mattersStatus()->kind(), StatusLabel::Kind::neutral);
    release.release();
    ASSERT_TRUE(waitUntil([&] { return pane().mattersFolderStatus().has_value(); }));
    EXPECT_EQ(pane().mattersStatus()->text(), "Ready");
    EXPECT_EQ(pane().mattersStatus()->kind(), StatusLabel::Kind::ok);
    EXPECT_EQ(pane().mattersButton()->text(), "Change…");
    EXPECT_EQ(pane().mattersButton()->accessibleName(), "Change matters folder");

    // An answer about a folder chosen before the current one is dropped.
    const QString gone = temp.mkdir("gone");
    // The check of this folder is held while the folder is deleted and the setting moves to
    // another one. Its answer would be "Not found", which must not appear beside the current
    // folder.
    harness.folderAnswers.enqueue(gone);
    pane().chooseMattersFolder();
    QDir(gone).removeRecursively();
    harness.settings.setGrantedMattersFolderPath(temp.path());
    checked = 0;
    release.release();
    ASSERT_TRUE(waitUntil([&] { return checked == 1; }));
    // The count goes up before the check returns, so its answer may still be on the way to the
    // pane. Running the events gives a wrong one the chance to arrive.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_NE(pane().mattersStatus()->text(), "Not found");
}

// What the status line says of a folder that is there, one that is gone and one whose mount
// doesn't answer (its check never returns while the test runs): the window never waits for it.
TEST_F(FilingPaneTest, TheMattersFolderStatusSaysWhatBecameOfTheFolder)
{
    const struct
    {
        const char *name;
        bool exists;
        bool answers;
        const char *text;
        StatusLabel::Kind kind;
    } cases[] = {
        {"present", true, true, "Ready", StatusLabel::Kind::ok},
        {"gone", false, true, "Not found", StatusLabel::Kind::warning},
        {"mount that doesn't answer", true, false, "Can't be reached", StatusLabel::Kind::warning},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QSemaphore mountAnswers;
        // Takes the flag by value, since the check runs on a thread of its own and shouldn't
        // depend on the loop's variables for it.
        harness.checkMattersFolder = [&, answers = c.answers](const QString &path) {
            if (!answers)
                mountAnswers.acquire();
            return MattersFolderStatus::check(path);
        };
        const QString folder = temp.mkdir(QString::fromUtf8(c.name));
        if (!c.exists) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
        }
        // Set before the new pane is made, so that the check on appearing is already about this
        // folder.
        harness.settings.setGrantedMattersFolderPath(folder);
        TearDown(); // a pane of its own for each folder
        pane();
        if (c.answers) {
            ASSERT_TRUE(waitUntil([&] { return pane().mattersFolderStatus().has_value(); }));
        } else {
            // Goes to one millisecond before the limit, where the pane must still be waiting. The
            // single millisecond after it brings the time to the limit and changes the text.
            harness.timers.advanceMs(FilingSettingsPane::mattersFolderAnswerMs - 1);
            EXPECT_EQ(pane().mattersStatus()->text(), "Checking…");
            harness.timers.advanceMs(1);
            // The quit waits for the shared pool: a check stuck there would keep the process alive.
            EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(200)) << "the check holds a pool thread";
        }
        EXPECT_EQ(pane().mattersStatus()->text(), c.text);
        EXPECT_EQ(pane().mattersStatus()->kind(), c.kind);
        if (!c.answers) {
            // The mount answers after all: its answer is the folder's status.
            mountAnswers.release();
            // Waiting for "Ready" also makes sure that the held check has got past the semaphore,
            // which is destroyed at the end of this round.
            EXPECT_TRUE(waitUntil([&] { return pane().mattersStatus()->text() == "Ready"; }));
        }
    }
}

// The folder is checked when the pane appears and after a choice, never by the 2-second poll: a
// folder that goes away while the pane is shown keeps its status until the pane is shown again.
TEST_F(FilingPaneTest, TheMattersFolderIsCheckedOnAppearingAndAfterAChoiceOnly)
{
    std::atomic<int> checks = 0;
    harness.checkMattersFolder = [&](const QString &path) {
        ++checks;
        return MattersFolderStatus::check(path);
    };
    const QString matters = temp.mkdir("Matters");
    harness.settings.setGrantedMattersFolderPath(matters);
    pane();
    ASSERT_TRUE(waitUntil([&] { return pane().mattersStatus()->text() == "Ready"; }));
    EXPECT_EQ(checks, 1);

    ASSERT_TRUE(QDir(matters).removeRecursively());
    harness.timers.advanceSeconds(10);
    // Expected to run out: the 200 ms leave time for an unwanted check on another thread to be
    // counted.
    EXPECT_FALSE(waitUntil([&] { return checks != 1; }, 200)) << "the poll checked the folder again";
    EXPECT_EQ(pane().mattersStatus()->text(), "Ready");
    // One question on appearing and one for each of the five polls in 10 seconds, at 2, 4, 6, 8
    // and 10, make 6.
    EXPECT_EQ(harness.fileManager.actionQuestions.size(), 6) << "the file manager is still asked every 2 s";

    const QString other = temp.mkdir("Other");
    harness.folderAnswers.enqueue(other);
    pane().chooseMattersFolder();
    // Waits for the answer as well as the count, because the count goes up before the folder is
    // looked at.
    ASSERT_TRUE(waitUntil([&] { return checks == 2 && pane().mattersFolderStatus().has_value(); }));
    EXPECT_EQ(pane().mattersStatus()->text(), "Ready");

    ASSERT_TRUE(QDir(other).removeRecursively());
    // Hiding and showing the same pane is enough for the third check, which finds the folder gone.
    pane().disappear();
    pane().appear();
    ASSERT_TRUE(waitUntil([&] { return pane().mattersStatus()->text() == "Not found"; }));
    EXPECT_EQ(checks, 3);
}

// Questions to the file manager can overlap (a tick and a button); an older answer arriving last
// must not undo a newer one.
TEST_F(FilingPaneTest, FileManagerAnswersCountOnlyForTheLatestQuestion)
{
    // Appearing asks question 0 of each kind. Until an answer comes, the pane reads "Off" and "Not
    // asked yet".
    pane();
    EXPECT_EQ(pane().actionsStatus()->text(), "Off");
    EXPECT_FALSE(pane().turnOnButton()->isHidden());
    EXPECT_EQ(pane().folderAccessStatus()->text(), "Not asked yet");
    harness.timers.advanceSeconds(2); // a second question of each kind
    ASSERT_EQ(harness.fileManager.actionQuestions.size(), 2);
    // The second questions are answered first. The older answers that follow say the opposite, so
    // the pane would read "Off" if it simply took the last to arrive.
    harness.fileManager.answerActions(1, true);
    harness.fileManager.answerFolder(1, FinderAutomationStatus::granted);
    harness.fileManager.answerActions(0, false);
    harness.fileManager.answerFolder(0, FinderAutomationStatus::unavailable);
    EXPECT_EQ(pane().actionsStatus()->text(), "On");
    EXPECT_EQ(pane().actionsStatus()->kind(), StatusLabel::Kind::ok);
    EXPECT_TRUE(pane().turnOnButton()->isHidden());
    EXPECT_EQ(pane().folderAccessStatus()->text(), "Allowed");
}

// A failed installation puts the file manager's own message into an alert, word for word.
TEST_F(FilingPaneTest, TurnOnInstallsTheActionsAndReportsAFailure)
{
    harness.fileManager.installFailure = "Couldn't write ~/.local/share/nemo/actions";
    pane().turnOnButton()->click();
    EXPECT_EQ(harness.fileManager.installCount, 1);
    auto *alert = pane().findChild<QMessageBox *>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText(), "Couldn't write ~/.local/share/nemo/actions");
    alert->close();
}

TEST_F(FilingPaneTest, NewFileTypesFollowTheirBoxes)
{
    harness.settings.setEnableNewFileMenu(true);
    const QList<QCheckBox *> boxes = pane().fileTypeBoxes();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes.at(1)->text(), "Markdown File (.md)");
    // Each click turns a box over. An empty result therefore also shows that all three types were
    // on to begin with.
    for (QCheckBox *box : boxes)
        box->click();
    EXPECT_TRUE(harness.settings.enabledFileTypes().isEmpty());
    // Clearing the last type doesn't switch the menu itself off; the two settings are independent.
    EXPECT_TRUE(harness.settings.enableNewFileMenu());
    boxes.at(2)->click();
    EXPECT_EQ(harness.settings.enabledFileTypes(), QSet<NewFileType>{NewFileType::richTextFile});
    pane().newFileToggle()->click();
    EXPECT_TRUE(boxes.at(2)->isHidden());
    // Turning the menu off hides the boxes but keeps the chosen types, so they are still there
    // when it is turned on again.
    EXPECT_EQ(harness.settings.enabledFileTypes(), QSet<NewFileType>{NewFileType::richTextFile});
}

TEST_F(FilingPaneTest, PollsOnlyWhileOnScreen)
{
    // The matters folder's check keeps a timer of its own until its answer comes.
    pane();
    // Down to one once the check has answered: what remains is the poll's timer.
    EXPECT_TRUE(waitUntil([&] { return harness.timers.pendingCount() == 1; }));
    pane().disappear();
    EXPECT_EQ(harness.timers.pendingCount(), 0);
    pane().appear();
    // A second appear() without a disappear() between must not start a second poll, which would
    // leave two timers pending.
    pane().appear();
    EXPECT_TRUE(waitUntil([&] { return harness.timers.pendingCount() == 1; }));
}

} // namespace
