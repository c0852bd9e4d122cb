#include "VellumcraftUI/MarkdownTextEditor.h"
#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentsService.h"
#include "app/panel/NotePanelContent.h"
#include "app/settings/AppSettings.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationShell.h"
#include "app/storage/RecentNotesManager.h"
#include "tests/app/intents/CtlRun.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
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

// The intents served on the session bus with the real delegate and note panel, in a home with
// one matter folder.
class PanelRoadX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(matters).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(correspondence));
        AppSettings::shared().setGrantedMattersFolderPath(matters);
        RecentNotesManager::shared().clear();
        // The shell starts in the home set up above.
        shell.emplace(ApplicationShell::Options{.panelFactory = NotePanelContent::factory({}), .trayAvailable = false});
        IntentEnvironment::setLivePresenter(&shell->delegate());
        service.emplace(IntentEnvironment::live());
        ASSERT_TRUE(service->registerOn(bus));
        ASSERT_TRUE(bus.registerService(QStringLiteral("com.quillane.Quillane")));
    }
    void TearDown() override
    {
        AppSettings::shared().setOutputFormat(OutputFormat::pdf);
        IntentEnvironment::setLivePresenter(nullptr);
        bus.unregisterService(QStringLiteral("com.quillane.Quillane"));
    }

    const QString matters = QDir::homePath() + QStringLiteral("/Matters");
    const QString smith = matters + QStringLiteral("/013456 - SMITH John - Estate of");
    const QString correspondence = smith + QStringLiteral("/Correspondence");
    std::optional<ApplicationShell> shell;
    std::optional<IntentsService> service;
    QDBusConnection bus = QDBusConnection::sessionBus();
};

// quillanectl against the intents served with the real delegate and note panel, on an X display.
TEST_F(PanelRoadX11, NewOpensThePrefilledPanelAndThenRefusesASecond)
{
    const CtlRun opened = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                       QStringLiteral("--text"), QStringLiteral("Rang Jane about the estate accounts."),
                                       QStringLiteral("--description"), QStringLiteral("Call with agent")});
    EXPECT_EQ(opened.exitCode, 0) << opened.err.toStdString();
    EXPECT_EQ(opened.out.toStdString(), "Opened a new file note in Quillane.\n");
    ASSERT_TRUE(testsupport::waitUntil([&] { return shell->delegate().isNotePanelVisible(); }, 20000));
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

// The note body editor of the visible panel, or none.
MarkdownTextEditor *visibleBodyEditor()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            if (auto *editor = top->findChild<MarkdownTextEditor *>())
                return editor;
    return nullptr;
}

// A 1 MiB word, the most text the intents take: the intent refuses it for the panel and says
// why; opened on the same road from elsewhere, the panel paints at once, shows the word cut
// short, and saves it whole.
TEST_F(PanelRoadX11, AnEndlessWordIsRefusedByTheIntentAndOnlyShownByThePanel)
{
    AppSettings::shared().setOutputFormat(OutputFormat::markdown);

    const QString word(1 << 20, u'w');
    // A caller of its own on the bus, as a script would be.
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("caller"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("com.quillane.Quillane"), QStringLiteral("/com/quillane/Intents"),
        QStringLiteral("com.quillane.Intents1"), QStringLiteral("CreateFileNote"));
    call << QVariantMap{{QStringLiteral("matter"), smith}, {QStringLiteral("text"), word}};
    QDBusPendingCall pending = caller.asyncCall(call, 60000);
    ASSERT_TRUE(testsupport::waitUntil([&] { return pending.isFinished(); }, 60000));
    ASSERT_TRUE(pending.isError());
    EXPECT_EQ(pending.error().name(), QStringLiteral("com.quillane.Intents1.Error.LineTooLong"));
    EXPECT_TRUE(pending.error().message().startsWith(QStringLiteral("A line of the text is too long for the note "
                                                                    "panel")))
        << pending.error().message().toStdString();
    EXPECT_FALSE(shell->delegate().isNotePanelVisible());
    QDBusConnection::disconnectFromBus(QStringLiteral("caller"));

    shell->delegate().openNotePanel(QUrl::fromLocalFile(smith), std::nullopt, NotePanelPrefill{.bodyText = word});
    MarkdownTextEditor *editor = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (editor = visibleBodyEditor()); }, 20000));
    QElapsedTimer painting;
    painting.start();
    editor->window()->grab();
    EXPECT_LT(painting.elapsed(), 5000);
    EXPECT_TRUE(editor->isShownOnly());
    EXPECT_TRUE(editor->notice()->isVisible());
    EXPECT_TRUE(editor->text() == word);
    const QString shots = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        // Once the panel has grown to its body.
        testsupport::waitUntil([&] { return editor->window()->height() > 600; }, 3000);
        QDir().mkpath(shots);
        editor->window()->grab().save(shots + QStringLiteral("/endless-word-panel.png"));
    }

    QPushButton *save = visibleButton(QStringLiteral("Save"));
    ASSERT_NE(save, nullptr);
    save->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !shell->delegate().isNotePanelVisible(); }, 60000));
    const QStringList notes = QDir(correspondence).entryList({QStringLiteral("*.md")}, QDir::Files);
    ASSERT_EQ(notes.size(), 1);
    QFile note(correspondence + u'/' + notes.first());
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(note.readAll());
    const qsizetype at = saved.indexOf(word);
    ASSERT_GE(at, 0);
    EXPECT_FALSE(saved.mid(at + word.size(), 1) == QStringLiteral("w"));
}

// A note opened for editing from the tray: an append to it is refused while it is open, and a
// save over a note changed on disk meanwhile asks first and can keep the panel's text as a new
// note, leaving the changed one as it is.
TEST_F(PanelRoadX11, ANoteOpenForEditingIsNeitherAppendedToNorSilentlyReplaced)
{
    const CtlRun saved = CtlRun::ctl({QStringLiteral("new"), QStringLiteral("--matter"), smith,
                                      QStringLiteral("--text"), QStringLiteral("Rang Jane."),
                                      QStringLiteral("--description"), QStringLiteral("Call with agent"),
                                      QStringLiteral("--no-panel")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    const QList<RecentNote> recent = RecentNotesManager::shared().load();
    ASSERT_EQ(recent.size(), 1);
    const QString pdf = recent.first().fileURL.toLocalFile();

    shell->delegate().openRecentNote(recent.first());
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
    ASSERT_TRUE(testsupport::waitUntil([&] { return !shell->delegate().isNotePanelVisible(); }, 20000));

    ASSERT_TRUE(changedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(changedFile.readAll(), changed);
    const QStringList notes = QDir(correspondence).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(notes.size(), 2) << notes.join(u',').toStdString();
    EXPECT_TRUE(notes.last().contains(QStringLiteral(" 02 "))) << notes.last().toStdString();
}

} // namespace
