// The welcome guide on a real X display with a window manager: that the frameless window takes the
// keyboard, that a page change reaches screen readers as an alert, and how each page looks (the
// screenshots go to QUILLANE_SCREENSHOT_DIR when it is set).

#include "app/onboarding/OnboardingCard.h"
#include "app/onboarding/OnboardingDetailsPage.h"
#include "app/onboarding/OnboardingPresenter.h"
#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "platform/desktop/X11Connection.h"
#include "tests/app/onboarding/OnboardingFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillane;
using namespace onboardingtest;

namespace {

// Global because QAccessible::installUpdateHandler takes a plain function pointer, which can't
// carry a test's own list.
QList<std::pair<QAccessible::Event, QString>> g_events;
void recordAccessibilityEvent(QAccessibleEvent *event)
{
    // The name is read while the event is being delivered, since the interface needn't outlive it.
    // An event without an interface is kept with an empty name.
    QAccessibleInterface *iface = event->accessibleInterface();
    g_events.append({event->type(), iface ? iface->text(QAccessible::Name) : QString()});
}

// Sends real key events through the X server to whatever window has the focus, so a test must wait
// for its window to be active first. False covers a program that can't start, one still running
// after 5 seconds and a non-zero exit. The wait doesn't run the guide's event loop, so the keys
// take effect later and the tests poll for the result.
bool xdotool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    return process.waitForFinished(5000) && process.exitCode() == 0;
}

// Draws the widget into a pixmap rather than reading the screen, so windows above it don't show.
// An unset or empty variable turns it off.
void saveScreenshot(QWidget &window, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

class OnboardingWindowX11Test : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, so the tests can rely on an X
    // connection and a window manager.
    void SetUp() override
    {
        ASSERT_NE(X11Connection::instance(), nullptr);
        ASSERT_TRUE(x11test::waitForWindowManager());
        h.accessibility.setReduceMotion(true);
        services = h.services();
        // The harness's services are kept except for two: the standard announce, so that a page
        // change raises a real accessibility event, and a folder row made of ordinary widgets,
        // owned by the parent it is given.
        services.announce = OnboardingServices::standard().announce;
        services.makeFolderTest = [](QWidget *parent, const QString &title, const QString &prompt) {
            auto *row = new QWidget(parent);
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *label = new QLabel(prompt, row);
            label->setForegroundRole(QPalette::PlaceholderText);
            layout->addWidget(label, 1);
            layout->addWidget(new QPushButton(title, row));
            return row;
        };
    }

    OnboardingHarness h;
    OnboardingServices services;
};

TEST_F(OnboardingWindowX11Test, TheFramelessGuideTakesTheKeyboard)
{
    OnboardingPresenter presenter(services);
    int completions = 0;
    presenter.showOnboarding([&] { ++completions; });
    OnboardingWindow *window = presenter.controller()->window();
    // Keys go to the active window; without this wait the Return could land elsewhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 5000));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return presenter.controller()->view()->currentPage() == 1; }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return completions == 1; }));
    EXPECT_TRUE(h.settings.hasCompletedOnboarding());
    EXPECT_FALSE(window->isVisible());
}

// Both names typed at full speed, as a fast typist or a password manager does.
TEST_F(OnboardingWindowX11Test, NamesTypedAtFullSpeedArriveWhole)
{
    OnboardingPresenter presenter(services);
    presenter.showOnboarding([] {});
    OnboardingWindowController *controller = presenter.controller();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window(), 5000));
    controller->view()->goToPage(2);
    auto *page = qobject_cast<OnboardingDetailsPage *>(controller->card()->pageBody());
    ASSERT_NE(page, nullptr);
    page->firmField()->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->firmField()->hasFocus(); }));
    // One burst: the tab moves the focus between the names.
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"),
                         QStringLiteral("Acme Law\tJane Smith")}));
    // The wait's result is left aside: on a timeout the comparisons below print the text that did
    // arrive. "Jane Smith" has 10 characters.
    testsupport::waitUntil([&] { return h.settings.authorName().size() >= 10; }, 5000);
    EXPECT_EQ(h.settings.firmName(), QStringLiteral("Acme Law"));
    EXPECT_EQ(h.settings.authorName(), QStringLiteral("Jane Smith"));
    EXPECT_EQ(page->authorField()->text(), QStringLiteral("Jane Smith"));
    saveScreenshot(*controller->window(), QStringLiteral("3-details-typed"));
}

// Return on the industry page and the firm's name typed straight after, while the page slides in.
TEST_F(OnboardingWindowX11Test, TheDetailsPageTakesTypingInItsFirstFieldAsItArrives)
{
    // SetUp turned motion off; it has to be on here so that the page can still be sliding when the
    // keys arrive.
    h.accessibility.setReduceMotion(false);
    OnboardingPresenter presenter(services);
    presenter.showOnboarding([] {});
    OnboardingWindowController *controller = presenter.controller();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window(), 5000));
    controller->view()->goToPage(1);
    // One xdotool run chains the Return and the typing, so no wait of the test comes between them.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return"), QStringLiteral("type"),
                         QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("Acme Law")}));
    testsupport::waitUntil([&] { return h.settings.firmName().size() >= 8; }, 5000);
    EXPECT_EQ(h.settings.firmName(), QStringLiteral("Acme Law"));
    auto *page = qobject_cast<OnboardingDetailsPage *>(controller->card()->pageBody());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->firmField()->hasFocus());
    // Saved after the slide, so the picture shows the page at rest.
    testsupport::waitUntil([&] { return !controller->card()->isTransitionRunning(); }, 5000);
    saveScreenshot(*controller->window(), QStringLiteral("3-details-arrived"));
}

TEST_F(OnboardingWindowX11Test, APageChangeIsAnAccessibleAlert)
{
    OnboardingWindowController controller(services);
    controller.show([] {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    // Qt's bridge turns on once the accessibility bus runs, as a desktop session starts it at login.
    QDBusMessage start = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // The call makes D-Bus start the accessibility service if it isn't running; the address in the
    // reply isn't needed.
    ASSERT_EQ(QDBusConnection::sessionBus().call(start, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(testsupport::waitUntil([] { return QAccessible::isActive(); }, 10000));
    // Opening the guide may have raised events of its own, so the list is emptied and the handler
    // is in place just around the page change. Passing nullptr gives event delivery back to Qt.
    g_events.clear();
    QAccessible::installUpdateHandler(recordAccessibilityEvent);
    controller.view()->goToPage(1);
    QAccessible::installUpdateHandler(nullptr);
    const auto alert = std::find_if(g_events.begin(), g_events.end(),
                                    [](const auto &e) { return e.first == QAccessible::Alert; });
    ASSERT_NE(alert, g_events.end());
    // The view counts pages from 0 and the announcement from 1, so goToPage(1) is read out as page
    // 2.
    EXPECT_EQ(alert->second, QStringLiteral("Page 2 of 6: What's Your Industry?"));
    EXPECT_EQ(controller.card()->accessibleName(), QStringLiteral("Welcome to Quillane"));
}

TEST_F(OnboardingWindowX11Test, EveryPageOnScreen)
{
    h.settings.setFirmName(QStringLiteral("Smith & Associates"));
    OnboardingWindowController controller(services);
    controller.show([] {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    const char *names[] = {"1-welcome", "2-industry", "3-details", "4-matters-folder", "5-file-manager", "6-ready"};
    for (int page = 0; page < 6; ++page) {
        controller.view()->goToPage(page);
        h.fileManager.answerChecks();
        // Gives the page time to lay itself out and paint before it is measured and saved.
        QTest::qWait(50);
        // Every page fits the card's width: nothing scrolls sideways.
        EXPECT_LE(controller.card()->pageBody()->width(), OnboardingCard::kWidth - 2 * 48) << names[page];
        saveScreenshot(*controller.window(), QString::fromLatin1(names[page]));
    }
    // Switched on after the six plain pictures, so that they keep the normal look.
    h.accessibility.setIncreasedContrast(true);
    controller.view()->goToPage(1);
    QTest::qWait(50);
    saveScreenshot(*controller.window(), QStringLiteral("7-industry-increased-contrast"));
}

} // namespace
