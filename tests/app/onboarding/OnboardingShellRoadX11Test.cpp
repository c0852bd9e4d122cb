// The welcome guide wired to the running application's shell, on an X display with a window
// manager: a fresh home shows the guide at launch; clicks go through its pages, a matter folder is
// typed into the ready page's folder dialog, the note panel opens for that matter, and the guide
// does not come back at the next launch. The wiring here is the one the application uses.

#include "app/desktop/DesktopIntegration.h"
#include "app/desktop/FinderIntegration.h"
#include "app/desktop/LoginItemManager.h"
#include "app/onboarding/OnboardingCard.h"
#include "app/onboarding/OnboardingPresenter.h"
#include "app/onboarding/OnboardingReadyPage.h"
#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "app/panel/NotePanelContent.h"
#include "app/settings-window/FolderTestView.h"
#include "app/settings-window/SettingsServices.h"
#include "app/settings/AppSettings.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationShell.h"
#include "platform/desktop/X11Connection.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// Builds the guide's services on the application's shared objects. The lambdas look those up when
// called, not here, because the services are made before the shell and its delegate exist.
OnboardingServices shellServices()
{
    OnboardingServices services = OnboardingServices::standard();
    services.openNotePanelForFolder = [](const QUrl &folder) {
        if (AppDelegate *delegate = AppDelegate::shared())
            delegate->openNotePanelForFolder(folder);
    };
    services.setLaunchAtLogin = [](bool on) { return LoginItemManager::shared().setEnabled(on); };
    services.loginItemStatus = [] { return LoginItemManager::shared().status(); };
    services.checkFileManagerActions = [](QObject *context, std::function<void(bool)> done) {
        FinderIntegration::shared().checkExtensionEnabled(context, std::move(done));
    };
    services.installFileManagerActions = [] {
        const AppSettings &settings = AppSettings::shared();
        DesktopIntegration::forUser().installFileManagerActions(
            DesktopIntegration::loadTemplates(QStringLiteral(QUILLANE_DATA_DIR)), settings.enableNewFileMenu(),
            settings.enabledFileTypes());
    };
    services.checkFileManagerFolders = [](QObject *context, std::function<void(bool)> done) {
        // Any status other than granted reaches the guide as a plain false.
        FinderIntegration::shared().refreshAutomationStatus(context,
                                                            [done = std::move(done)](FinderAutomationStatus status) {
                                                                done(status == FinderAutomationStatus::granted);
                                                            });
    };
    services.makeFolderTest = [](QWidget *parent, const QString &title, const QString &prompt) -> QWidget * {
        return new FolderTestView(title, prompt, AppSettings::shared(), SettingsFileChooser::dialogs(), parent);
    };
    return services;
}

// True only if the tool started, ended within ten seconds and returned 0. The wait does not run
// Qt's event loop, so the input sent to our own windows is handled once the caller goes back to
// waiting on events.
bool xdotool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// The click travels through the X server like a user's, so the widget must be on screen and
// uncovered. True means that the click was sent, not that the widget has handled it.
bool clickOn(QWidget *widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// Gives the first visible file dialog of this process, or null while none is up, which the polling
// timer relies on.
QFileDialog *openFolderDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

class OnboardingShellRoadX11Test : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no directory is emptied and no
    // click is sent without a display and a window manager.
    void SetUp() override
    {
        ASSERT_NE(X11Connection::instance(), nullptr);
        ASSERT_TRUE(x11test::waitForWindowManager());
    }
};

TEST_F(OnboardingShellRoadX11Test, AFreshHomeGoesThroughTheGuideToAFirstNote)
{
    // A first launch: the home the test was given, emptied (it lives in the build tree).
    ASSERT_TRUE(QDir::homePath().contains(QStringLiteral("test-home")));
    // Two checks guard the removal: the home has to carry the test's name, and each variable's
    // path has to start with that home. An unset variable gives an empty path, which fails the
    // check before anything is deleted through it.
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString path = qEnvironmentVariable(variable);
        ASSERT_TRUE(path.startsWith(QDir::homePath()));
        QDir(path).removeRecursively();
        QDir().mkpath(path);
    }
    ASSERT_FALSE(AppSettings::shared().hasCompletedOnboarding()) << "the test needs a fresh home";
    const QString matter = QDir::homePath() + QStringLiteral("/Matters/013456 - SMITH John - Estate of");
    // The panel is later expected to save into this subfolder, not into the matter folder that
    // gets typed.
    ASSERT_TRUE(QDir().mkpath(matter + QStringLiteral("/Correspondence")));

    {
        // The guide is declared before the shell and so destroyed after it, which keeps the
        // reference held by the shell's signal connection valid.
        OnboardingPresenter guide(shellServices());
        ApplicationShell shell({.panelFactory = NotePanelContent::factory({}), .trayAvailable = false});
        QObject::connect(&shell, &ApplicationShell::welcomeGuideRequested, [&guide] { guide.showOnboarding(); });
        // On a fresh home launch raises the request, so the connection must already be in place,
        // and the controller has to exist as soon as launch returns.
        shell.launch();
        ASSERT_NE(guide.controller(), nullptr);
        OnboardingWindowController &controller = *guide.controller();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window(), 10000));

        // Five clicks lead from page 0 to page 5. Waiting for each page number keeps the next
        // click from being sent before the last one was handled.
        for (int page = 1; page < 6; ++page) {
            ASSERT_TRUE(clickOn(controller.card()->nextButton()));
            ASSERT_TRUE(testsupport::waitUntil([&] { return controller.view()->currentPage() == page; }));
            if (page == 1 && qEnvironmentVariableIsSet("QUILLANE_SCREENSHOT_DIR")) {
                // The industry page with the settings window's folder test in its box.
                QTest::qWait(600);
                const QString dir = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
                QDir().mkpath(dir);
                controller.window()->grab().save(dir + QStringLiteral("/industry-with-folder-test.png"));
            }
        }
        auto *ready = qobject_cast<OnboardingReadyPage *>(controller.card()->pageBody());
        ASSERT_NE(ready, nullptr);
        // The folder dialog runs modally from the click, so the typing is done from inside its loop.
        QString dialogTitle;
        bool typed = false;
        QTimer typist;
        typist.setInterval(100);
        QObject::connect(&typist, &QTimer::timeout, [&] {
            QFileDialog *dialog = openFolderDialog();
            // xdotool types into whatever window has the focus, so a dialog that is visible but
            // not yet active is left for the next tick.
            if (!dialog || QApplication::activeWindow() != dialog)
                return;
            // Stopped before typing, so that the path is entered only once.
            typist.stop();
            dialogTitle = dialog->windowTitle();
            typed = xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), matter})
                    && xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        });
        // Started before the click, since once the dialog's own loop runs, control does not come
        // back here until the dialog closes.
        typist.start();
        ASSERT_TRUE(clickOn(ready->testNoteButton()));
        ASSERT_TRUE(testsupport::waitUntil([&] { return shell.delegate().isNotePanelVisible(); }, 20000));
        EXPECT_TRUE(typed);
        EXPECT_EQ(dialogTitle, QStringLiteral("Create a Test Note"));
        EXPECT_TRUE(AppSettings::shared().hasCompletedOnboarding());
        // The controller may have been dropped or merely hidden by now; both count as a closed
        // guide.
        EXPECT_TRUE(guide.controller() == nullptr || !guide.controller()->isVisible());
        ASSERT_NE(shell.delegate().notePanel(), nullptr);
        EXPECT_EQ(shell.delegate().notePanel()->saveFolder(),
                  QUrl::fromLocalFile(matter + QStringLiteral("/Correspondence")));
        // Shell and guide are gone at the end of this block, so the second launch builds both anew
        // and learns of the completed guide only through the settings.
        shell.prepareToQuit();
        shell.terminate();
    }

    // The next launch goes straight to work.
    OnboardingPresenter guide(shellServices());
    int requests = 0;
    ApplicationShell shell({.panelFactory = NotePanelContent::factory({}), .trayAvailable = false});
    // Wired as in the first launch, so an unwanted request would show up twice: in the counter and
    // as a controller.
    QObject::connect(&shell, &ApplicationShell::welcomeGuideRequested, [&] {
        ++requests;
        guide.showOnboarding();
    });
    shell.launch();
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(guide.controller(), nullptr);
    shell.terminate();
}

} // namespace
