// The folder picker on a real X display with a real matters folder, typed into by xdotool. The
// screenshots go to QUILLANE_SCREENSHOT_DIR when it is set.

#include "app/shell/FolderPickerWindowController.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace quillane;
using x11test::xdotool;

namespace {

using FolderPickerX11Test = x11test::X11Test;

// The picker as the application makes it: the real listing, worker threads and timers.
struct Picker
{
    explicit Picker(const QString &mattersFolder)
        : controller(FolderPickerModel::Environment::standard(
            [mattersFolder] { return mattersFolder; }, [] { return ParsingPattern::PatternType::legal; }, defaults))
    {
        controller.show(std::nullopt, [this](std::optional<QUrl> folder) { received = folder; });
    }

    FakePreferenceStore defaults;
    FolderPickerWindowController controller;
    std::optional<std::optional<QUrl>> received;
};

QString folderName(const std::optional<std::optional<QUrl>> &received)
{
    if (!received)
        return QStringLiteral("(nothing yet)");
    if (!*received)
        return QStringLiteral("(cancelled)");
    return QFileInfo(received->value().toLocalFile()).fileName();
}

void screenshot(const QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents();
    const QRect area = window.frameGeometry().adjusted(-10, -10, 10, 10);
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QDir(folder).filePath(name));
}

// Letters and Return in one burst: all of them reach the picker before its list's delay has passed.
TEST_F(FolderPickerX11Test, ReturnRightAfterTheLastLetterTakesThatQuerysMatter)
{
    testsupport::TempDir matters;
    matters.mkdir(QStringLiteral("013456 - SMITH John - Estate of"));
    matters.mkdir(QStringLiteral("020001 - ACME Pty Ltd - Lease"));
    matters.mkdir(QStringLiteral("020002 - JONES Ann - Conveyance"));
    for (const char *earlier : {"", "smith"}) {
        Picker picker(matters.path());
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker.controller.window())) << earlier;
        QLineEdit *field = picker.controller.view()->searchField();
        ASSERT_TRUE(testsupport::waitUntil([&] { return field->hasFocus(); }));
        if (*earlier) {
            ASSERT_TRUE(xdotool({"type", "--delay", "20", QString::fromUtf8(earlier)}));
            ASSERT_TRUE(testsupport::waitUntil([&] { return picker.controller.model()->results().size() == 1; }));
            ASSERT_TRUE(xdotool({"key", "ctrl+a"}));
        }
        // xdotool holds the application up until it ends: the letters and Return arrive together.
        ASSERT_TRUE(xdotool({"type", "--delay", "10", "acme"}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        EXPECT_TRUE(testsupport::waitUntil([&] { return picker.received.has_value(); })) << earlier;
        EXPECT_EQ(folderName(picker.received).toStdString(), "020001 - ACME Pty Ltd - Lease")
            << "earlier query: " << earlier;
    }
}

// The message for a matters folder that is offline shows as soon as the picker opens, whole, and
// stays whole once the user has typed.
TEST_F(FolderPickerX11Test, AnOfflineMattersFolderIsSaidWholeFromTheStart)
{
    testsupport::TempDir home;
    Picker picker(home.filePath(QStringLiteral("Chambers share on the office server/Clients and Matters")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.controller.window()));
    const auto expectWholeMessage = [&](const char *when) {
        QLabel *label = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            for (QLabel *candidate : picker.controller.view()->findChildren<QLabel *>())
                if (candidate->isVisible()
                    && candidate->text().startsWith(QStringLiteral("Quillane can't reach your matters folder")))
                    label = candidate;
            return label != nullptr;
        })) << "no message "
            << when;
        if (!label)
            return;
        QCoreApplication::processEvents();
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << when;
        EXPECT_TRUE(testsupport::wholeInWindow(*label)) << when;
    };
    expectWholeMessage("on opening");
    screenshot(*picker.controller.window(), QStringLiteral("folder-picker-unreachable.png"));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "smith"}));
    QTest::qWait(FolderPickerModel::searchDelayMs * 2);
    expectWholeMessage("after typing");
    screenshot(*picker.controller.window(), QStringLiteral("folder-picker-unreachable-search.png"));
}

// Many matches fill the list to its full height, in a window that holds all of it.
TEST_F(FolderPickerX11Test, ManyResultsFillTheListToItsFullHeight)
{
    testsupport::TempDir matters;
    for (int i = 0; i < 12; ++i)
        matters.mkdir(QStringLiteral("%1 - SMITH %2 - Estate of").arg(100000 + i).arg(i));
    Picker picker(matters.path());
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.controller.window()));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "smith"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker.controller.view()->findChild<QScrollArea *>(); }));
    QCoreApplication::processEvents();
    auto *list = picker.controller.view()->findChild<QScrollArea *>();
    EXPECT_EQ(list->height(), 220);
    EXPECT_TRUE(testsupport::wholeInWindow(*list));
    screenshot(*picker.controller.window(), QStringLiteral("folder-picker-results.png"));
}

} // namespace
