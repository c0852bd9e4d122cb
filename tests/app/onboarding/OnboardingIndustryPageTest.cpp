/*
 * Checks how the industry page turns a clicked card into stored settings, example texts and a
 * folder test. The fixture builds a view from the harness's fake services and then the page on top
 * of it, so a click runs through both into the harness's settings, where the tests read the
 * outcome. Replacing tuned settings goes through a question whose answers are queued beforehand.
 * The folder-test factory is swapped for one that counts its calls, which shows whether the widget
 * was kept or rebuilt.
 */
#include "app/onboarding/OnboardingIndustryPage.h"

#include "app/onboarding/OnboardingBox.h"
#include "app/onboarding/OnboardingView.h"
#include "tests/app/onboarding/OnboardingFakes.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

using namespace quillane;
using namespace onboardingtest;

namespace {

class OnboardingIndustryPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory has to be replaced before the view is built, because the view receives the
        // services in its constructor.
        auto services = h.services();
        services.makeFolderTest = [this](QWidget *parent, const QString &title, const QString &prompt) {
            ++folderTestsMade;
            folderTestTexts = {title, prompt};
            return new QLabel(title, parent);
        };
        view = std::make_unique<OnboardingView>(
            services, [] {}, OnboardingPage::standardPages(Qt::blue));
        page = std::make_unique<OnboardingIndustryPage>(*view);
    }

    // Cards are taken to stand in the order of the built-in profiles, so the list index doubles as
    // the card number: medical gives 1, the card its test then expects to be checked. A profile
    // missing from the list would give -1.
    int cardOf(const IndustryProfile &profile) const { return int(IndustryProfile::builtIns().indexOf(profile)); }

    // Declared first and so destroyed last, after the page and the view that were built on it.
    OnboardingHarness h;
    std::unique_ptr<OnboardingView> view;
    std::unique_ptr<OnboardingIndustryPage> page;
    int folderTestsMade = 0;
    QStringList folderTestTexts;
};

TEST_F(OnboardingIndustryPageTest, AFirstRunShowsLegalWithItsExampleAndTheFolderTest)
{
    ASSERT_EQ(page->cardCount(), 6);
    EXPECT_TRUE(page->card(0)->isChecked());
    EXPECT_EQ(page->card(0)->accessibleName(), QStringLiteral("Legal profile. Matters and clients"));
    EXPECT_EQ(page->card(3)->accessibleName(), QStringLiteral("Accounting profile. Clients and engagements"));
    EXPECT_EQ(page->exampleTexts(), QStringList({QStringLiteral("Name your matter folders like this:"),
                                                 QStringLiteral("013456 - SMITH John - Estate of"),
                                                 QStringLiteral("Matter Number - Client Name - Matter Type")}));
    EXPECT_EQ(folderTestTexts,
              QStringList({QStringLiteral("Try It with a Folder…"), QStringLiteral("Check one of your own folders.")}));
}

TEST_F(OnboardingIndustryPageTest, TheMedicalCardAppliesItsDefaultsAtOnce)
{
    page->card(cardOf(IndustryProfile::medical()))->click();
    EXPECT_TRUE(h.profileSwitchQuestions.isEmpty());
    EXPECT_EQ(h.settings.industryProfile(), IndustryProfile::medical());
    EXPECT_EQ(h.settings.folderDetectionMethod(), FolderDetectionMethod::anyParseable);
    EXPECT_EQ(h.settings.subfolderNames(),
              QStringList({QStringLiteral("Records"), QStringLiteral("Notes"), QStringLiteral("Correspondence")}));
    EXPECT_TRUE(page->card(1)->isChecked());
    EXPECT_FALSE(page->card(0)->isChecked());
    EXPECT_EQ(page->exampleTexts(),
              QStringList({QStringLiteral("Name your patient folders like this:"),
                           QStringLiteral("PAT-2024-001 - DOE Jane"), QStringLiteral("Patient ID - Patient Name")}));
    // Between two reading profiles the folder test stays and re-runs by itself.
    EXPECT_EQ(folderTestsMade, 1);
}

TEST_F(OnboardingIndustryPageTest, TheSelectedCardChangesNothing)
{
    // Cleared after SetUp, so that writes made while building the page are not counted against the
    // click.
    h.defaults.resetWriteCount();
    page->card(0)->click();
    EXPECT_EQ(h.defaults.writeCount(), 0);
    EXPECT_TRUE(page->card(0)->isChecked());
}

TEST_F(OnboardingIndustryPageTest, SimpleReplacesTheExampleAndTheTestUntilAnotherCardBringsThemBack)
{
    page->card(cardOf(IndustryProfile::simple()))->click();
    EXPECT_EQ(
        page->exampleTexts(),
        QStringList(QStringLiteral("Simple doesn't read folder names: notes are saved in the folder you choose.")));
    EXPECT_EQ(page->folderTest(), nullptr);
    page->card(cardOf(IndustryProfile::generic()))->click();
    EXPECT_EQ(page->exampleTexts().value(0), QStringLiteral("Name your project folders like this:"));
    EXPECT_NE(page->folderTest(), nullptr);
    // One test was made in SetUp and one for Generic, since Simple had removed the first.
    EXPECT_EQ(folderTestsMade, 2);
}

// A guide opened again from the tray must not silently undo filing settings the user tuned.
TEST_F(OnboardingIndustryPageTest, CustomisedFilingSettingsAreOnlyReplacedWhenTheUserSwitches)
{
    // Changed subfolders make the settings differ from the Legal defaults, which is what brings up
    // the question; with untouched settings the Medical test gets none.
    h.settings.setSubfolderNames({QStringLiteral("Letters")});
    struct Case
    {
        bool answer;
        IndustryProfile expected;
        QStringList subfolders;
    };
    // The refusal has to come first: it leaves Legal and Letters in place, so the second click
    // asks again. After an accepted switch, Accounting would already be the selected card.
    const Case cases[] = {
        {false, IndustryProfile::legal(), {QStringLiteral("Letters")}},
        {true,
         IndustryProfile::accounting(),
         {QStringLiteral("Working Papers"), QStringLiteral("Correspondence"), QStringLiteral("Notes")}},
    };
    for (const Case &c : cases) {
        h.profileSwitchAnswers.push_back(c.answer);
        page->card(cardOf(IndustryProfile::accounting()))->click();
        EXPECT_EQ(h.settings.industryProfile(), c.expected);
        EXPECT_EQ(h.settings.subfolderNames(), c.subfolders);
        // After a refusal the check mark has to be on Legal, although the click landed on
        // Accounting.
        EXPECT_EQ(page->card(cardOf(c.expected))->isChecked(), true);
    }
    EXPECT_EQ(h.profileSwitchQuestions,
              QStringList(2, QStringLiteral("Switching to Accounting replaces your folder detection, save location and "
                                            "subfolder settings with the profile's defaults.")));
}

TEST_F(OnboardingIndustryPageTest, IncreasedContrastDrawsTheBoxOutlineAtFullStrength)
{
    EXPECT_DOUBLE_EQ(page->exampleBox()->border().opacity, 0.25);
    // The page already exists when the setting changes, so the box has to follow it without being
    // rebuilt.
    h.accessibility.setIncreasedContrast(true);
    EXPECT_DOUBLE_EQ(page->exampleBox()->border().opacity, 1.0);
}

} // namespace
