#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentsService.h"
#include "app/panel/NotePanelContent.h"
#include "app/settings/AppSettings.h"
#include "app/storage/RecentNotesManager.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationShell.h"
#include "tests/app/intents/CtlRun.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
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

    ApplicationShell shell({.panelFactory = NotePanelContent::factory({}), .trayAvailable = false});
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

// The visible button with that text in any window, or none.
QPushButton *visibleButton(const QString &text)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QPushButton *button : top->findChildren<QPushButton *>())
            if (button->isVisible() && button->text() == text)
                return button;
    }
    return nullptr;
}

// A note opened for editing from the tray: an append to it is refused while it is open, and a
// save over a note changed on disk meanwhile asks first and can keep the panel's text as a new
// note, leaving the changed one as it is.
TEST(PanelRoadX11, ANoteOpenForEditingIsNeitherAppendedToNorSilentlyReplaced)
{
    const QString matters = QDir::homePath() + QStringLiteral("/Matters");
    const QString smith = matters + QStringLiteral("/013456 - SMITH John - Estate of");
    const QString correspondence = smith + QStringLiteral("/Correspondence");
    QDir(matters).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(correspondence));
    AppSettings::shared().setGrantedMattersFolderPath(matters);
    RecentNotesManager::shared().clear();

    ApplicationShell shell({.panelFactory = NotePanelContent::factory({}), .trayAvailable = false});
    IntentEnvironment::setLivePresenter(&shell.delegate());
    IntentsService service(IntentEnvironment::live());
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(service.registerOn(bus));
    ASSERT_TRUE(bus.registerService(QStringLiteral("com.quillane.Quillane")));

    const CtlRun saved = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                      QStringLiteral("--text"), QStringLiteral("Rang Jane."),
                                      QStringLiteral("--description"), QStringLiteral("Call with agent"),
                                      QStringLiteral("--no-panel")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    const QList<RecentNote> recent = RecentNotesManager::shared().load();
    ASSERT_EQ(recent.size(), 1);
    const QString pdf = recent.first().fileURL.toLocalFile();

    shell.delegate().openRecentNote(recent.first());
    ASSERT_TRUE(testsupport::waitUntil([&] { return bodyText() == QStringLiteral("Rang Jane."); }, 20000));

    const CtlRun append = CtlRun::ctl(
        {QStringLiteral("append"), pdf, QStringLiteral("--text"), QStringLiteral("Rang back")});
    EXPECT_EQ(append.exitCode, 1);
    EXPECT_EQ(append.err.toStdString(),
              "This note is open for editing in Quillane, so nothing was added. Save or close it there first.\n");

    // Changed on disk by something else while the panel has it open.
    {
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("%PDF-1.7\n% changed elsewhere\n");
    }
    QFile changedFile(pdf);
    ASSERT_TRUE(changedFile.open(QIODevice::ReadOnly));
    const QByteArray changed = changedFile.readAll();
    changedFile.close();

    QPushButton *save = visibleButton(QStringLiteral("Save"));
    ASSERT_NE(save, nullptr);
    save->click();
    QPushButton *asNew = nullptr;
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return (asNew = visibleButton(QStringLiteral("Save as New Note"))); }, 20000));
    EXPECT_NE(visibleButton(QStringLiteral("Replace Changed Note")), nullptr);
    const QString shots = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        if (auto *box = qobject_cast<QMessageBox *>(asNew->window()))
            box->grab().save(shots + QStringLiteral("/changed-note-alert.png"));
    }
    asNew->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !shell.delegate().isNotePanelVisible(); }, 20000));

    ASSERT_TRUE(changedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(changedFile.readAll(), changed);
    const QStringList notes = QDir(correspondence).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(notes.size(), 2) << notes.join(u',').toStdString();
    EXPECT_TRUE(notes.last().contains(QStringLiteral(" 02 "))) << notes.last().toStdString();

    IntentEnvironment::setLivePresenter(nullptr);
    bus.unregisterService(QStringLiteral("com.quillane.Quillane"));
}

} // namespace
