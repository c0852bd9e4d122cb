/*
 * Checks a toolbar button's look at three depths: the rule that picks colour, opacities and border
 * width from plain flags, the widget that applies it as its state changes, and the pixels it
 * draws. The pixel checks compare one state with another rather than with fixed colours, apart
 * from the opaque fill at full level. A last test writes a picture of the states, and is skipped
 * unless a folder is given.
 */
#include "app/widgets/ToolbarButtonChrome.h"

#include "tests/support/fakes/FakeAccessibilitySettings.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillane;
using Look = ToolbarButtonChrome::Look;
using Interaction = ToolbarButtonChrome::Interaction;

namespace {

TEST(ToolbarButtonChrome, lookFollowsStateContrastRecordingAndThePointer)
{
    // The border is 1.0 wide with increased contrast and 0.5 without. Its opacity is 0.25 just for
    // a plain resting button; contrast, an active state or recording each make it opaque.
    struct Case
    {
        bool active;
        // Empty means not recording, which differs from 0.0, recording in silence. Between the
        // ends the fill grows evenly: level 0.5 gives 0.55 + 0.5 * 0.45 = 0.775, and pressing adds
        // nothing to that.
        std::optional<double> level;
        bool contrast;
        Interaction interaction;
        Look look;
    } cases[] = {
        {false, std::nullopt, false, Interaction::resting, {Look::Color::primary, 0.05, 0.25, 0.5}},
        {false, std::nullopt, true, Interaction::resting, {Look::Color::primary, 0.05, 1.0, 1.0}},
        {true, std::nullopt, true, Interaction::resting, {Look::Color::accent, 0.15, 1.0, 1.0}},
        {true, std::nullopt, false, Interaction::resting, {Look::Color::accent, 0.15, 1.0, 0.5}},
        // Recording wins over an active state; silence is 0.55, full level opaque, beyond it clamped.
        {true, 0.0, false, Interaction::resting, {Look::Color::recording, 0.55, 1.0, 0.5}},
        {false, 1.0, true, Interaction::resting, {Look::Color::recording, 1.0, 1.0, 1.0}},
        {false, 0.5, false, Interaction::pressed, {Look::Color::recording, 0.775, 1.0, 0.5}},
        {false, 7.0, false, Interaction::resting, {Look::Color::recording, 1.0, 1.0, 0.5}},
    };
    for (const Case &c : cases) {
        const Look look = ToolbarButtonChrome::lookFor(c.active, c.level, c.contrast, c.interaction);
        EXPECT_EQ(look.color, c.look.color) << c.active << c.contrast << c.level.value_or(-1);
        // The fill is compared with a tolerance because a level's opacity is calculated, and need
        // not equal the written decimal bit for bit. In the message, -1 marks a case with no
        // level.
        EXPECT_NEAR(look.fillOpacity, c.look.fillOpacity, 1e-9) << c.active << c.contrast << c.level.value_or(-1);
        EXPECT_DOUBLE_EQ(look.borderOpacity, c.look.borderOpacity);
        EXPECT_DOUBLE_EQ(look.borderWidth, c.look.borderWidth);
    }
    // Pointing at a button and pressing it deepen its fill, each more than the last.
    for (bool active : {false, true}) {
        const double resting = ToolbarButtonChrome::lookFor(active, {}, false, Interaction::resting).fillOpacity;
        const double hovered = ToolbarButtonChrome::lookFor(active, {}, false, Interaction::hovered).fillOpacity;
        const double pressed = ToolbarButtonChrome::lookFor(active, {}, false, Interaction::pressed).fillOpacity;
        EXPECT_LT(resting, hovered);
        EXPECT_LT(hovered, pressed);
    }
}

// The colour of a pixel inside the fill, away from the symbol, on a white window.
QColor fillPixel(QWidget &button)
{
    // The fill is translucent, so the pixel mixes it with the white behind: a stronger fill moves
    // the pixel further from white.
    const QImage image = button.grab().toImage();
    return image.pixelColor(4, image.height() / 2);
}

TEST(ToolbarButtonChrome, drawsItsFillAndFollowsTheWidgetsState)
{
    // Must outlive the window, whose button is handed its address.
    FakeAccessibilitySettings accessibility;
    QWidget window;
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    window.setPalette(white);
    window.setAutoFillBackground(true);
    auto *button = new ToolbarButtonChrome(&window, &accessibility);
    button->setText(QStringLiteral("B"));
    button->setFixedSize(28, 24);
    window.show();

    // At rest a faint grey tint, not the style's bare flat button.
    EXPECT_EQ(button->look(), (Look{Look::Color::primary, 0.05, 0.25, 0.5}));
    const QColor resting = fillPixel(*button);
    EXPECT_LT(resting.red(), 255);
    // Equal red and blue show a neutral tint, without the accent's hue.
    EXPECT_EQ(resting.red(), resting.blue());

    button->setCheckable(true);
    button->setChecked(true);
    EXPECT_EQ(button->look().color, Look::Color::accent);
    // Unchecked before it is pressed, so that the darker pixel comes from the press and not from
    // the accent colour.
    button->setChecked(false);
    button->setDown(true);
    EXPECT_EQ(button->interaction(), Interaction::pressed);
    EXPECT_LT(fillPixel(*button).red(), resting.red());
    button->setDown(false);

    // Contrast stays on for the rest of the test; the full border opacity below depends on it, as
    // the button is neither checked nor recording yet.
    accessibility.setIncreasedContrast(true);
    EXPECT_DOUBLE_EQ(button->look().borderWidth, 1.0);
    EXPECT_DOUBLE_EQ(button->borderColor().alphaF(), 1.0);

    button->setRecordingLevel(0.0);
    const QColor silent = fillPixel(*button);
    button->setRecordingLevel(1.0);
    const QColor loud = fillPixel(*button);
    EXPECT_GT(silent.red(), silent.green());
    // Less white shows through a stronger red fill, so the green channel drops as the level rises.
    EXPECT_LT(loud.green(), silent.green()) << "a louder voice shows a deeper red";
    // With nothing of the window showing through, the pixel must equal the fill colour exactly; at
    // lower levels it would be a blend.
    EXPECT_EQ(loud, button->fillColor()) << "opaque at full level";
    // Clearing the level ends the recording look, and the unchecked button falls back to primary.
    button->setRecordingLevel(std::nullopt);
    EXPECT_EQ(button->look().color, Look::Color::primary);
}

// The five looks side by side, for a person to look at.
TEST(ToolbarButtonChrome, Screenshots)
{
    const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set QUILLANE_SCREENSHOT_DIR to write screenshots";
    FakeAccessibilitySettings plain;
    // Two settings objects let buttons with and without increased contrast stand in the same
    // picture.
    FakeAccessibilitySettings contrast;
    contrast.setIncreasedContrast(true);
    QWidget strip;
    auto *columns = new QHBoxLayout(&strip);
    columns->setContentsMargins(16, 12, 16, 12);
    columns->setSpacing(18);
    // Adds one captioned column of three buttons; the callback gets each button with its index, 0
    // to 2, and puts it in the state to show.
    const auto add = [&](const QString &caption, FakeAccessibilitySettings &settings,
                         const std::function<void(ToolbarButtonChrome &, int)> &state) {
        auto *column = new QVBoxLayout;
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(6);
        int index = 0;
        for (const QString &symbol : {QStringLiteral("B"), QStringLiteral("I"), QStringLiteral("\u2022\u2261")}) {
            auto *button = new ToolbarButtonChrome(&strip, &settings);
            button->setText(symbol);
            button->setFixedSize(28, 24);
            QFont font = button->font();
            font.setBold(index == 0);
            font.setItalic(index == 1);
            button->setFont(font);
            // The index moves on only here, after the font has used it: the first button is bold,
            // the second italic.
            state(*button, index++);
            buttons->addWidget(button);
        }
        column->addLayout(buttons);
        column->addWidget(new QLabel(caption, &strip));
        columns->addLayout(column);
    };
    add(QStringLiteral("normal (B active)"), plain, [](ToolbarButtonChrome &b, int i) {
        b.setCheckable(true);
        b.setChecked(i == 0);
    });
    add(QStringLiteral("hover"), plain, [](ToolbarButtonChrome &b, int i) {
        // Sets the attribute Qt keeps for a widget under the pointer, so the hover look needs no
        // real mouse.
        if (i == 1)
            b.setAttribute(Qt::WA_UnderMouse);
    });
    add(QStringLiteral("pressed"), plain, [](ToolbarButtonChrome &b, int i) { b.setDown(i == 1); });
    add(QStringLiteral("increased contrast"), contrast, [](ToolbarButtonChrome &b, int i) {
        b.setCheckable(true);
        b.setChecked(i == 0);
    });
    // Indexes 0, 1 and 2 become levels 0, 0.5 and 1.
    add(QStringLiteral("recording 0 / 0.5 / 1"), plain,
        [](ToolbarButtonChrome &b, int i) { b.setRecordingLevel(i * 0.5); });
    strip.show();
    // Creates the folder if it is missing, since saving an image does not; a failed save then
    // fails the test.
    QDir().mkpath(folder);
    ASSERT_TRUE(strip.grab().save(QDir(folder).filePath(QStringLiteral("toolbar-buttons.png"))));
}

} // namespace
