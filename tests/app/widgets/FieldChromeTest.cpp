/*
 * Checks how an outline is chosen and that a live widget keeps up with it. The first test feeds
 * plain flags to a static function; the second puts the chrome round a line edit in a shown
 * window, moves focus away and back, and flips the invalid flag and the contrast setting in turn.
 */
#include "app/widgets/FieldChrome.h"

#include "platform/desktop/AccessibilitySettings.h"
#include "tests/support/fakes/FakeAccessibilitySettings.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillane;
using Outline = FieldChrome::Outline;

namespace {

TEST(FieldChrome, outlineFollowsFocusValidityAndContrast)
{
    // Precedence runs invalid, then focus, then contrast: a focused invalid field is drawn as
    // invalid, and contrast alone lifts the primary outline from 0.25 to 1.0.
    struct Case
    {
        bool focused;
        bool invalid;
        bool contrast;
        Outline outline;
    } cases[] = {
        {true, true, false, {Outline::Color::invalid, 1.0, 1.5}},
        {false, true, true, {Outline::Color::invalid, 1.0, 1.5}},
        {true, false, false, {Outline::Color::accent, 1.0, 1.5}},
        {true, false, true, {Outline::Color::accent, 1.0, 1.5}},
        {false, false, true, {Outline::Color::primary, 1.0, 1.5}},
        {false, false, false, {Outline::Color::primary, 0.25, 1.0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FieldChrome::outlineFor(c.focused, c.invalid, c.contrast), c.outline)
            << c.focused << c.invalid << c.contrast;
}

TEST(FieldChrome, followsItsFieldsFocus)
{
    // Declared before the window so that it outlives the chrome, which is handed its address.
    FakeAccessibilitySettings accessibility;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit;
    auto *chrome = new FieldChrome(new QLineEdit, 8, nullptr, &accessibility);
    layout->addWidget(other);
    layout->addWidget(chrome);
    window.show();
    window.activateWindow();
    QSignalSpy focusChanges(chrome, &FieldChrome::isFocusedChanged);

    chrome->field()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(chrome->isFocused());
    EXPECT_EQ(chrome->outlineColor(), window.palette().color(QPalette::Highlight));
    chrome->setInvalid(true);
    EXPECT_EQ(chrome->outline().color, Outline::Color::invalid);
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(chrome->isFocused());
    // One change for gaining focus and one for losing it; setInvalid in between adds none.
    EXPECT_EQ(focusChanges.count(), 2);
    chrome->setInvalid(false);
    EXPECT_NEAR(chrome->outlineColor().alphaF(), 0.25, 0.01);
    accessibility.setIncreasedContrast(true);
    EXPECT_NEAR(chrome->outlineColor().alphaF(), 1.0, 0.01);
}

} // namespace
