/*
 * Drives the guide's details page through its own fields and buttons and checks what reaches the
 * settings. The page shows either a form or a summary, and the choice is made when the page is
 * built and again on Done, not while the user types. A call of makePage() stands for a visit to
 * the page, so a second call shows what a returning user would see. The settings live in the
 * harness and carry the names from one visit to the next.
 */
#include "app/onboarding/OnboardingDetailsPage.h"

#include "app/onboarding/OnboardingView.h"
#include "tests/app/onboarding/OnboardingFakes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillane;
using namespace onboardingtest;

namespace {

class OnboardingDetailsPageTest : public ::testing::Test
{
protected:
    void makePage()
    {
        view = std::make_unique<OnboardingView>(
            h.services(), [] {}, OnboardingPage::standardPages(Qt::blue));
        page = std::make_unique<OnboardingDetailsPage>(*view);
    }

    // Members are destroyed in reverse order: the page, then the view it was built on, then the
    // harness whose fakes the services point to. Keep this order.
    OnboardingHarness h;
    std::unique_ptr<OnboardingView> view;
    std::unique_ptr<OnboardingDetailsPage> page;
};

TEST_F(OnboardingDetailsPageTest, TypingStoresEachKeystrokeAndTheSummaryWaitsForThePageShownAgain)
{
    makePage();
    EXPECT_FALSE(page->showsSummary());
    EXPECT_TRUE(page->doneButton()->isHidden());
    QTest::keyClicks(page->firmField(), QStringLiteral("Smith & Co"));
    EXPECT_EQ(h.settings.firmName(), QStringLiteral("Smith & Co"));
    EXPECT_FALSE(page->showsSummary());
    // The form stays under the user's fingers once both names are there.
    QTest::keyClicks(page->authorField(), QStringLiteral("Jane Smith"));
    EXPECT_EQ(h.settings.authorName(), QStringLiteral("Jane Smith"));
    EXPECT_FALSE(page->showsSummary());
    EXPECT_EQ(page->authorField()->text(), QStringLiteral("Jane Smith"));
    // Both names are stored by now, so a page built afresh opens on the summary, though the same
    // names left the previous page on its form.
    makePage();
    EXPECT_TRUE(page->showsSummary());
    EXPECT_EQ(page->summaryFirm()->text(), QStringLiteral("Smith & Co"));
}

TEST_F(OnboardingDetailsPageTest, EditingKeepsTheFormAndDoneReturnsToWhatTheNamesAllow)
{
    h.settings.setFirmName(QStringLiteral(" ")); // a blank counts as a name
    h.settings.setAuthorName(QStringLiteral("Jane"));
    makePage();
    EXPECT_TRUE(page->showsSummary());
    page->editButton()->click();
    EXPECT_FALSE(page->showsSummary());
    EXPECT_FALSE(page->doneButton()->isHidden());
    EXPECT_EQ(page->authorField()->text(), QStringLiteral("Jane"));
    page->authorField()->clear();
    QTest::keyClicks(page->authorField(), QStringLiteral("Ann"));
    EXPECT_FALSE(page->showsSummary());
    // Emptying the field with a real key press counts as a user's edit, so the empty name must
    // reach the settings too.
    page->authorField()->selectAll();
    QTest::keyClick(page->authorField(), Qt::Key_Backspace);
    EXPECT_EQ(h.settings.authorName(), QString());
    // With no author name stored, Done can't lead to the summary. The form stays, but editing is
    // over, so the button hides again.
    page->doneButton()->click();
    EXPECT_FALSE(page->showsSummary());
    EXPECT_TRUE(page->doneButton()->isHidden());
}

TEST_F(OnboardingDetailsPageTest, LongAndRightToLeftNamesAreStoredWhole)
{
    makePage();
    const QString longName(10'000, QChar(u'x'));
    const QString hebrew = QStringLiteral("משרד כהן ושות׳");
    // As a paste or an input method delivers them: the whole text at once.
    for (auto [field, text] : {std::pair{page->firmField(), longName}, std::pair{page->authorField(), hebrew}}) {
        // setText() doesn't emit textEdited, the signal for a user's edit, so it is emitted by
        // hand below.
        field->setText(text);
        emit field->textEdited(text);
    }
    EXPECT_EQ(h.settings.firmName(), longName);
    EXPECT_EQ(h.settings.authorName(), hebrew);
    makePage();
    EXPECT_TRUE(page->showsSummary());
    // The label gets a shortened name: 10,000 characters are stored, under 200 are shown, and the
    // tooltip keeps them all.
    EXPECT_LT(page->summaryFirm()->text().size(), 200);
    EXPECT_EQ(page->summaryFirm()->toolTip(), longName);
}

TEST_F(OnboardingDetailsPageTest, PaperSizeIsTheDocumentSetting)
{
    h.settings.setPageSize(LayoutConstants::PageSize::a4);
    makePage();
    EXPECT_TRUE(page->a4Button()->isChecked());
    page->letterButton()->click();
    EXPECT_EQ(h.settings.pageSize(), LayoutConstants::PageSize::usLetter);
    // Set behind the page's back, with no new makePage(): the buttons have to follow the setting
    // itself, not only their own clicks.
    h.settings.setPageSize(LayoutConstants::PageSize::a4);
    EXPECT_TRUE(page->a4Button()->isChecked());
    EXPECT_FALSE(page->letterButton()->isChecked());
}

} // namespace
