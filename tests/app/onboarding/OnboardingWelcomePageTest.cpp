/*
 * Builds the welcome page on a view with fake services and checks that its note panel picture
 * reaches a screen reader as a single labelled image of fixed width, and that the tagline has its
 * exact wording.
 */
#include "app/onboarding/OnboardingWelcomePage.h"

#include "app/onboarding/OnboardingView.h"
#include "tests/app/onboarding/OnboardingFakes.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

using namespace quillane;
using namespace onboardingtest;

namespace {

TEST(OnboardingWelcomePageTest, ThePictureIsOneLabelledImageOfFixedWidth)
{
    OnboardingHarness h;
    OnboardingView view(
        h.services(), [] {}, OnboardingPage::standardPages(Qt::blue));
    OnboardingWelcomePage page(view);
    page.resize(484, 500);
    page.show();
    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(page.notePanelMockup());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->text(QAccessible::Name), OnboardingWelcomePage::pictureLabel());
    // Without accessible children a screen reader reads the one label and does not descend into
    // the picture's texts.
    EXPECT_EQ(picture->childCount(), 0);
    // None of the picture's texts is a widget of the page.
    for (QLabel *label : page.findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("Telephone Attendance")));
    // The page was made 484 wide, so 300 shows that the picture does not stretch with it.
    EXPECT_EQ(page.notePanelMockup()->width(), 300);
    EXPECT_EQ(static_cast<QLabel *>(page.tagline())->text(),
              QStringLiteral("No more opening a word processor. No more navigating folders.\n"
                             "Just drop a note and get back to work."));
}

} // namespace
