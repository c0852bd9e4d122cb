#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentsService.h"
#include "app/panel/NotePanelContent.h"
#include "app/settings/AppSettings.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationShell.h"
#include "tests/app/intents/CtlRun.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDate>
#include <QDir>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// The delegate in the role the intents ask for, as the shell will offer it.
QString bodyText()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QPlainTextEdit *edit : top->findChildren<QPlainTextEdit *>())
            if (!edit->toPlainText().isEmpty())
                return edit->toPlainText();
        for (QTextEdit *edit : top->findChildren<QTextEdit *>())
            if (!edit->toPlainText().isEmpty())
                return edit->toPlainText();
    }
    return QString();
}

// quillanectl against the intents served with the real delegate and note panel, on an X display.
TEST(PanelRoadX11, NewOpensThePrefilledPanelAndThenRefusesASecond)
{
    const QString matters = QDir::homePath() + QStringLiteral("/Matters");
    const QString smith = matters + QStringLiteral("/013456 - SMITH John - Estate of");
    QDir(matters).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(smith + QStringLiteral("/Correspondence")));
    AppSettings::shared().setGrantedMattersFolderPath(matters);

    ApplicationShell shell({NotePanelContent::factory(), false, {}, {}});
    IntentEnvironment::setLivePresenter(&shell.delegate());
    IntentsService service(IntentEnvironment::live());
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(service.registerOn(bus));
    ASSERT_TRUE(bus.registerService(QStringLiteral("com.quillane.Quillane")));

    const CtlRun opened = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                       QStringLiteral("--text"), QStringLiteral("Rang Jane about the estate accounts."),
                                       QStringLiteral("--description"), QStringLiteral("Call with agent")});
    EXPECT_EQ(opened.exitCode, 0) << opened.err.toStdString();
    EXPECT_EQ(opened.out.toStdString(), "Opened a new file note in Quillane.\n");
    ASSERT_TRUE(testsupport::waitUntil([&] { return shell.delegate().isNotePanelVisible(); }, 20000));
    ASSERT_TRUE(testsupport::waitUntil([] { return !bodyText().isEmpty(); }, 20000));
    EXPECT_EQ(bodyText(), QStringLiteral("Rang Jane about the estate accounts."));

    const QString shots = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                top->grab().save(shots + QStringLiteral("/intent-panel.png"));
    }

    const CtlRun second = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err.toStdString(), "Finish or cancel the open note first.\n");

    const CtlRun direct = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                       QStringLiteral("--text"), QStringLiteral("Left a message"),
                                       QStringLiteral("--no-panel")});
    EXPECT_EQ(direct.exitCode, 0) << direct.err.toStdString();
    EXPECT_EQ(bodyText(), QStringLiteral("Rang Jane about the estate accounts.")); // the open panel keeps its text

    IntentEnvironment::setLivePresenter(nullptr);
    bus.unregisterService(QStringLiteral("com.quillane.Quillane"));
}

} // namespace
