#include "app/shell/ApplicationShell.h"

#include "app/desktop/UpdateManager.h"
#include "app/intents/MainThread.h"
#include "app/panel/NoteCreationPanelView.h"
#include "app/panel/NoteCreationWindowController.h"
#include "app/panel/NotePanelContent.h"
#include "app/panel/NotePanelSession.h"
#include "app/panel/NotePanelWindow.h"
#include "app/settings/AppSettings.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/FolderPickerWindowController.h"
#include "app/shell/StatusItem.h"
#include "app/shell/StatusMenu.h"
#include "app/shell/WindowControllerPanelHandle.h"
#include "app/storage/DraftStore.h"
#include "app/storage/RecentNotesManager.h"
#include "platform/core/PreferenceStore.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

using namespace quillane;

namespace {

// Takes the files, folders and mail links the application hands to the desktop, instead of the
// desktop's own programs.
class DesktopLinks : public QObject
{
    Q_OBJECT

public:
    DesktopLinks()
    {
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~DesktopLinks() override
    {
        for (const QString &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> opened;

public slots:
    void open(const QUrl &link) { opened << link; }

private:
    const QStringList schemes{QStringLiteral("file"), QStringLiteral("mailto")};
};

// A window that won't close when asked, as a panel that is saving.
class RefusesToClose : public QWidget
{
protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

QAction *item(const QMenu *menu, const QString &prefix)
{
    for (QAction *action : menu->actions())
        if (action->text().startsWith(prefix))
            return action;
    ADD_FAILURE() << "no item " << prefix.toStdString();
    return nullptr;
}

// The program's shell on the test's home and bus, its tray menu triggered item by item: each item
// must reach what it names through the shell's own wiring.
TEST(ApplicationShell, EveryTrayItemReachesWhatItNames)
{
    const QString matters = QDir::homePath() + QStringLiteral("/Matters");
    const QString smith = matters + QStringLiteral("/013456 - SMITH John - Estate of");
    const QString correspondence = smith + QStringLiteral("/Correspondence");
    QDir(matters).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(correspondence));
    AppSettings::shared().setGrantedMattersFolderPath(matters);
    AppSettings::shared().setHasCompletedOnboarding(true);

    const QString notePath = correspondence + QStringLiteral("/2026-01-08 01 File Note - Call.md");
    QFile file(notePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Rang Jane.\n");
    file.close();
    RecentNote note;
    note.id = QUuid::createUuid();
    note.fileURL = QUrl::fromLocalFile(notePath);
    note.matterNumber = QStringLiteral("013456");
    note.clientName = QStringLiteral("SMITH John");
    note.noteTypeName = QStringLiteral("File Note");
    note.noteDescription = QStringLiteral("Call");
    note.bodyText = QStringLiteral("Rang Jane.");
    note.outputFormat = QStringLiteral("markdown");
    note.createdAt = QDateTime::currentDateTime();
    RecentNotesManager::shared().clear();
    RecentNotesManager::shared().record(note);
    NoteDraft draft;
    draft.contextSavePath = smith;
    draft.bodyText = QStringLiteral("Half a thought");
    draft.updatedAt = QDateTime::currentDateTime();
    ASSERT_TRUE(DraftStore::shared().saveDraftNow(draft));

    DesktopLinks links;
    ApplicationShell shell({.panelFactory = NotePanelContent::factory({}), .trayAvailable = false});
    int settingsRequests = 0;
    int guideRequests = 0;
    QObject::connect(&shell, &ApplicationShell::settingsWindowRequested, [&] { ++settingsRequests; });
    QObject::connect(&shell, &ApplicationShell::welcomeGuideRequested, [&] { ++guideRequests; });
    shell.launch();
    AppDelegate &delegate = shell.delegate();
    QMenu *menu = shell.statusMenu().menu();
    emit menu->aboutToShow();

    const auto closePanel = [&] {
        ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.isNotePanelVisible(); }, 10000));
        static_cast<WindowControllerPanelHandle *>(delegate.notePanel())->controller().cancel();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate.isNotePanelVisible(); }));
    };

    // A recent note: open its file, show it in its folder, edit it.
    QMenu *noteMenu = shell.statusMenu().recentNotesMenu()->actions().first()->menu();
    ASSERT_NE(noteMenu, nullptr);
    item(noteMenu, QStringLiteral("Open"))->trigger();
    EXPECT_TRUE(testsupport::waitUntil([&] { return links.opened.size() == 1; }));
    EXPECT_EQ(links.opened.value(0), note.fileURL);
    item(noteMenu, QStringLiteral("Reveal"))->trigger();
    // No file manager answers on the test's bus: the folder is opened instead.
    EXPECT_TRUE(testsupport::waitUntil([&] { return links.opened.size() == 2; }, 15000));
    EXPECT_EQ(links.opened.value(1), QUrl::fromLocalFile(correspondence));
    item(noteMenu, QStringLiteral("Edit"))->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.isNotePanelVisible(); }, 10000));
    EXPECT_EQ(delegate.editingNoteID(), note.id);
    closePanel();

    // A new note in a recent matter, and the unsaved draft.
    item(item(shell.statusMenu().recentNotesMenu(), QStringLiteral("New Note In"))->menu(), QStringLiteral("013456"))
        ->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.isNotePanelVisible(); }, 10000));
    EXPECT_EQ(delegate.editingNoteID(), std::nullopt);
    EXPECT_EQ(delegate.notePanel()->saveFolder(), QUrl::fromLocalFile(correspondence));
    closePanel();
    shell.statusMenu().draftsMenu()->actions().first()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.isNotePanelVisible(); }, 10000));
    EXPECT_EQ(delegate.notePanel()->saveFolder(), QUrl::fromLocalFile(smith));
    closePanel();

    item(shell.statusMenu().recentNotesMenu(), QStringLiteral("Clear Recent Notes"))->trigger();
    EXPECT_TRUE(RecentNotesManager::shared().load().isEmpty());

    // No file manager shows a folder: New File Note asks for the matter.
    item(menu, QStringLiteral("New File Note"))->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.isFolderPickerVisible(); }, 15000));
    delegate.folderPicker()->window()->reject();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate.isFolderPickerVisible(); }));

    // The windows the shell doesn't have are asked for, and offered because something answers.
    EXPECT_TRUE(item(menu, QStringLiteral("Settings"))->isEnabled());
    item(menu, QStringLiteral("Settings"))->trigger();
    EXPECT_EQ(settingsRequests, 1);
    EXPECT_TRUE(item(menu, QStringLiteral("Welcome Guide"))->isEnabled());
    item(menu, QStringLiteral("Welcome Guide"))->trigger();
    EXPECT_EQ(guideRequests, 1);

    // The about box is modal: it is read and closed from inside its own loop.
    QString aboutTitle;
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            aboutTitle = box->windowTitle();
            box->accept();
        }
    });
    item(menu, QStringLiteral("About Quillane"))->trigger();
    EXPECT_EQ(aboutTitle, QStringLiteral("About Quillane"));

    // Updates come from the distribution: the check brings forward a window that says so.
    QApplication::setActiveWindow(nullptr);
    item(menu, QStringLiteral("Check for Updates"))->trigger();
    QMessageBox *told = nullptr;
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            told = qobject_cast<QMessageBox *>(QApplication::activeWindow());
            return told && told->text() == UpdateManager::noUpdaterText();
        },
        10000));
    if (told)
        told->close();

    item(menu, QStringLiteral("Send Feedback"))->trigger();
    ASSERT_EQ(links.opened.size(), 3);
    EXPECT_EQ(links.opened.last().scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(links.opened.last().path(), QString::fromLatin1(AppDelegate::supportAddress));

    // Quit ends the event loop it is chosen in, without waiting for the windows to agree: one that
    // refuses to close would otherwise keep the application running.
    RefusesToClose stubborn;
    stubborn.show();
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(10000);
    QTimer::singleShot(0, item(menu, QStringLiteral("Quit")), &QAction::trigger);
    EXPECT_EQ(QCoreApplication::exec(), 0);

    shell.terminate();
}

// Notes lie in their matters' "Correspondence", one recorded by an earlier version that kept no
// matter folder. The shell's own menu names each note's matter folder and offers each once under
// New Note In; each item opens the panel of that matter, saving into its Correspondence, with
// reading details from folder names on and off.
TEST(ApplicationShell, NewNoteInOpensEachRecentMattersOwnFolder)
{
    const QString matters = QDir::homePath() + QStringLiteral("/Matters");
    QDir(matters).removeRecursively();
    const auto folder = [&](const QString &name) {
        EXPECT_TRUE(QDir().mkpath(matters + u'/' + name + QStringLiteral("/Correspondence")));
        return matters + u'/' + name;
    };
    const QString practice = folder(QStringLiteral("Practice Management"));
    const QString precedents = folder(QStringLiteral("Precedents"));
    const QString smith = folder(QStringLiteral("013456 - SMITH John - Estate of"));
    AppSettings::shared().setGrantedMattersFolderPath(matters);
    AppSettings::shared().setHasCompletedOnboarding(true);

    const auto record = [](const QString &matter, const QString &type, std::optional<QString> matterFolder) {
        const QString path = matter + QStringLiteral("/Correspondence/2026-01-08 01 ") + type + QStringLiteral(".md");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        RecentNote note;
        note.id = QUuid::createUuid();
        note.fileURL = QUrl::fromLocalFile(path);
        note.noteTypeName = type;
        note.outputFormat = QStringLiteral("markdown");
        note.createdAt = QDateTime::currentDateTime();
        note.matterFolderPath = matterFolder;
        RecentNotesManager::shared().record(note);
    };
    RecentNotesManager::shared().clear();
    record(practice, QStringLiteral("File Note"), practice);
    record(precedents, QStringLiteral("File Note"), std::nullopt);
    record(practice, QStringLiteral("Advice Note"), practice);
    record(smith, QStringLiteral("File Note"), smith);

    ApplicationShell shell({.panelFactory = NotePanelContent::factory({}), .trayAvailable = false});
    shell.launch();
    AppDelegate &delegate = shell.delegate();
    QMenu *recentNotes = shell.statusMenu().recentNotesMenu();

    struct Expected
    {
        QString item;
        QString matterFolder;
        QString title;
        QString destination;
    };
    for (const bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "reading folder names" : "not reading folder names");
        AppSettings::shared().setEnableMatterParsing(reading);
        emit shell.statusMenu().menu()->aboutToShow();

        QStringList matterParts;
        for (const QAction *action : recentNotes->actions().mid(0, 4))
            matterParts << action->text().section(QStringLiteral(" — "), 0, 0);
        EXPECT_EQ(matterParts,
                  (QStringList{QStringLiteral("013456 - SMITH John - Estate of"), QStringLiteral("Practice Management"),
                               QStringLiteral("Precedents"), QStringLiteral("Practice Management")}));
        // Amending the earlier version's note keeps it where it lies, for its matter.
        item(recentNotes->actions().value(2)->menu(), QStringLiteral("Edit"))->trigger();
        ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.isNotePanelVisible(); }, 10000));
        auto &editing = static_cast<WindowControllerPanelHandle *>(delegate.notePanel())->controller();
        EXPECT_EQ(editing.session()->context().matterRootPath(), precedents);
        EXPECT_EQ(delegate.notePanel()->saveFolder(),
                  QUrl::fromLocalFile(precedents + QStringLiteral("/Correspondence")));
        editing.cancel();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate.isNotePanelVisible(); }));

        QMenu *newIn = item(recentNotes, QStringLiteral("New Note In"))->menu();
        ASSERT_NE(newIn, nullptr);
        const QString unnumbered = QStringLiteral("No matter number detected — saving to Correspondence");
        const QList<Expected> expected{
            {QStringLiteral("013456 - SMITH John - Estate of"), smith,
             reading ? QStringLiteral("New File Note — 013456 SMITH John")
                     : QStringLiteral("New File Note — 013456 - SMITH John - Estate of"),
             reading ? QStringLiteral("SMITH John – Estate of › Correspondence")
                     : QStringLiteral("013456 - SMITH John - Estate of › Correspondence")},
            {QStringLiteral("Practice Management"), practice, QStringLiteral("New File Note — Practice Management"),
             reading ? unnumbered : QStringLiteral("Practice Management › Correspondence")},
            {QStringLiteral("Precedents"), precedents, QStringLiteral("New File Note — Precedents"),
             reading ? unnumbered : QStringLiteral("Precedents › Correspondence")},
        };
        const QList<QAction *> items = newIn->actions();
        ASSERT_EQ(items.size(), expected.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->text(), expected[i].item);
            items[i]->trigger();
            ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.isNotePanelVisible(); }, 10000));
            auto &controller = static_cast<WindowControllerPanelHandle *>(delegate.notePanel())->controller();
            EXPECT_EQ(controller.session()->context().matterRootPath(), expected[i].matterFolder);
            EXPECT_EQ(delegate.notePanel()->saveFolder(),
                      QUrl::fromLocalFile(expected[i].matterFolder + QStringLiteral("/Correspondence")));
            EXPECT_EQ(controller.window()->windowTitle(), expected[i].title);
            const auto *content = qobject_cast<const NotePanelContent *>(controller.panelContent());
            ASSERT_NE(content, nullptr);
            EXPECT_EQ(content->panel().destinationText(), expected[i].destination);
            controller.cancel();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate.isNotePanelVisible(); }));
        }
    }
    AppSettings::shared().setEnableMatterParsing(true);
    shell.terminate();
}

// The keys shown beside "Settings…" and "Quit Quillane" reach what the items reach, through the
// shell's own wiring, from a panel holding text: Ctrl+, asks for the settings window and the panel
// stays; Ctrl+Q ends the event loop it is pressed in, the text kept as a draft.
TEST(ApplicationShell, SettingsAndQuitKeysInAPanelDoWhatTheTrayItemsDo)
{
    const QString matters = QDir::homePath() + QStringLiteral("/Matters");
    const QString jones = matters + QStringLiteral("/020001 - JONES Ann - Lease");
    QDir(matters).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(jones));
    AppSettings::shared().setGrantedMattersFolderPath(matters);
    AppSettings::shared().setHasCompletedOnboarding(true);

    ApplicationShell shell({.panelFactory = NotePanelContent::factory({}), .trayAvailable = false});
    int settingsRequests = 0;
    QObject::connect(&shell, &ApplicationShell::settingsWindowRequested, [&] { ++settingsRequests; });
    shell.launch();
    AppDelegate &delegate = shell.delegate();
    delegate.openNotePanelForFolder(QUrl::fromLocalFile(jones));
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.isNotePanelVisible(); }, 10000));
    auto &controller = static_cast<WindowControllerPanelHandle *>(delegate.notePanel())->controller();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
    ASSERT_TRUE(testsupport::waitUntil([] { return qobject_cast<QTextEdit *>(QApplication::focusWidget()); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Rang Jane"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsRequests, 1);
    EXPECT_TRUE(delegate.isNotePanelVisible());

    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(10000);
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    const QString savePath = controller.session()->context().savePath();
    const std::optional<NoteDraft> draft = DraftStore::shared().findDraft(savePath, std::nullopt);
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->bodyText.toStdString(), "Rang Jane");

    EXPECT_TRUE(DraftStore::shared().clearDraftNow(savePath, std::nullopt));
    shell.terminate();
}

// A recent-notes list that names, for notes in a matter's Correspondence or in the matter folder
// itself, a folder no save could have given as their matter: "/", the home, the matters folder above
// a matter's Correspondence, one beside. New Note In offers the matter itself, and its panel files the
// note there, never in the folder the list names.
TEST(ApplicationShell, NewNoteInNeverOpensAFolderTheListNamesAboveTheMatter)
{
    const QString matters = QDir::homePath() + QStringLiteral("/Matters");
    QDir(matters).removeRecursively();
    const QString smith = matters + QStringLiteral("/013456 - SMITH John - Estate of");
    const QString precedents = matters + QStringLiteral("/Precedents");
    ASSERT_TRUE(QDir().mkpath(smith + QStringLiteral("/Correspondence")) && QDir().mkpath(precedents));
    AppSettings::shared().setGrantedMattersFolderPath(matters);
    AppSettings::shared().setHasCompletedOnboarding(true);
    AppSettings::shared().setEnableMatterParsing(true);

    // The list as it is stored in the settings file, written as no save writes it.
    QJsonArray stored;
    const auto entry = [&stored](const QString &file, const QString &matterFolder) {
        QFile note(file);
        EXPECT_TRUE(note.open(QIODevice::WriteOnly));
        stored.append(
            QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                        {QStringLiteral("fileURL"), QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded())},
                        {QStringLiteral("noteTypeName"), QStringLiteral("File Note")},
                        {QStringLiteral("bodyText"), QString()},
                        {QStringLiteral("outputFormat"), QStringLiteral("markdown")},
                        {QStringLiteral("createdAt"), 789'000'000.0},
                        {QStringLiteral("matterFolderPath"), matterFolder}});
    };
    const QString inSmith = smith + QStringLiteral("/Correspondence/2026-01-08 0%1 File Note.md");
    entry(inSmith.arg(1), QStringLiteral("/"));
    entry(inSmith.arg(2), QDir::homePath());
    entry(inSmith.arg(3), matters);
    entry(inSmith.arg(4), precedents);
    entry(precedents + QStringLiteral("/2026-01-08 01 File Note.md"), QDir::homePath());
    entry(precedents + QStringLiteral("/2026-01-08 02 File Note.md"), QStringLiteral("/"));
    AppSettings::shared().defaults().setData(QStringLiteral("recentNotes"), QJsonDocument(stored).toJson());

    ApplicationShell shell({.panelFactory = NotePanelContent::factory({}), .trayAvailable = false});
    shell.launch();
    AppDelegate &delegate = shell.delegate();
    emit shell.statusMenu().menu()->aboutToShow();

    QMenu *newIn = item(shell.statusMenu().recentNotesMenu(), QStringLiteral("New Note In"))->menu();
    ASSERT_NE(newIn, nullptr);
    QStringList offered;
    for (const QAction *action : newIn->actions())
        offered << action->text();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("013456 - SMITH John - Estate of"), QStringLiteral("Precedents")}));

    const struct
    {
        QString matterFolder, saveFolder, title;
    } expected[] = {
        {smith, smith + QStringLiteral("/Correspondence"), QStringLiteral("New File Note — 013456 SMITH John")},
        {precedents, precedents, QStringLiteral("New File Note — Precedents")},
    };
    const QList<QAction *> items = newIn->actions();
    for (qsizetype i = 0; i < std::min<qsizetype>(items.size(), std::size(expected)); ++i) {
        SCOPED_TRACE(expected[i].matterFolder.toStdString());
        items[i]->trigger();
        ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.isNotePanelVisible(); }, 10000));
        auto &controller = static_cast<WindowControllerPanelHandle *>(delegate.notePanel())->controller();
        EXPECT_EQ(controller.session()->context().matterRootPath(), expected[i].matterFolder);
        EXPECT_EQ(delegate.notePanel()->saveFolder(), QUrl::fromLocalFile(expected[i].saveFolder));
        EXPECT_EQ(controller.window()->windowTitle(), expected[i].title);
        controller.cancel();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate.isNotePanelVisible(); }));
    }
    shell.terminate();
    RecentNotesManager::shared().clear();
}

// A panel for a matter whose name reads as none, its note saved through the folder menu into a
// folder of the matter that is none of the profile's subfolders: the note is still listed, offered
// under New Note In and opened again for its matter, never for the folder it lies in.
TEST(ApplicationShell, ANoteSavedIntoAnotherFolderOfItsMatterKeepsTheMatter)
{
    const QString matters = QDir::homePath() + QStringLiteral("/Matters");
    const QString practice = matters + QStringLiteral("/Practice Management");
    const QString invoices = practice + QStringLiteral("/Invoices");
    QDir(matters).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(practice + QStringLiteral("/Correspondence")) && QDir().mkpath(invoices));
    AppSettings::shared().setGrantedMattersFolderPath(matters);
    AppSettings::shared().setHasCompletedOnboarding(true);
    AppSettings::shared().setEnableMatterParsing(true);
    AppSettings::shared().setOutputFormat(OutputFormat::markdown);
    RecentNotesManager::shared().clear();

    ApplicationShell shell({.panelFactory = NotePanelContent::factory({}), .trayAvailable = false});
    shell.launch();
    AppDelegate &delegate = shell.delegate();
    delegate.openNotePanelForFolder(QUrl::fromLocalFile(practice));
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.isNotePanelVisible(); }, 10000));
    auto &controller = static_cast<WindowControllerPanelHandle *>(delegate.notePanel())->controller();
    const auto *content = qobject_cast<const NotePanelContent *>(controller.panelContent());
    ASSERT_NE(content, nullptr);

    // The matter's folders are listed in the background: the menu offers them once they are.
    QMenu *destinations = content->view().destinationMenu();
    QAction *invoicesItem = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            emit destinations->aboutToShow();
            for (QAction *action : destinations->actions())
                if (action->text() == QStringLiteral("Invoices"))
                    invoicesItem = action;
            return invoicesItem != nullptr;
        },
        10000));
    invoicesItem->trigger();
    EXPECT_EQ(delegate.notePanel()->saveFolder(), QUrl::fromLocalFile(invoices));
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
    ASSERT_TRUE(testsupport::waitUntil([] { return qobject_cast<QTextEdit *>(QApplication::focusWidget()); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sent the invoice"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return RecentNotesManager::shared().load().size() == 1 && !delegate.isNotePanelVisible(); }, 15000));
    EXPECT_EQ(QFileInfo(RecentNotesManager::shared().load().first().fileURL.toLocalFile()).path(), invoices);

    emit shell.statusMenu().menu()->aboutToShow();
    QMenu *recentNotes = shell.statusMenu().recentNotesMenu();
    EXPECT_EQ(recentNotes->actions().first()->text().section(QStringLiteral(" — "), 0, 0).toStdString(),
              "Practice Management");
    QMenu *newIn = item(recentNotes, QStringLiteral("New Note In"))->menu();
    ASSERT_NE(newIn, nullptr);
    ASSERT_EQ(newIn->actions().size(), 1);
    EXPECT_EQ(newIn->actions().first()->text().toStdString(), "Practice Management");
    newIn->actions().first()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.isNotePanelVisible(); }, 10000));
    auto &again = static_cast<WindowControllerPanelHandle *>(delegate.notePanel())->controller();
    EXPECT_EQ(again.session()->context().matterRootPath().toStdString(), practice.toStdString());
    EXPECT_EQ(again.window()->windowTitle().toStdString(), "New File Note — Practice Management");
    again.cancel();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate.isNotePanelVisible(); }));
    shell.terminate();
    RecentNotesManager::shared().clear();
    AppSettings::shared().setOutputFormat(OutputFormat::pdf);
}

// The application waits for the work on the pool as it ends, without running its event loop. Work
// that asks the main thread for something (the matters' index reads the settings there) must have
// its answer by then, or neither ever ends.
TEST(ApplicationShell, LeavesNoPoolWorkWaitingForTheMainThread)
{
    ApplicationShell shell({.panelFactory = NotePanelContent::factory({}), .trayAvailable = false});
    shell.launch();
    std::atomic<bool> answered = false;
    QThreadPool::globalInstance()->start([&answered] { runOnMainThread([&answered] { answered = true; }); });

    shell.terminate();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    EXPECT_TRUE(answered);
    // Lets a task left waiting go, so that the other tests run.
    testsupport::waitUntil([&answered] { return answered.load(); });
}

} // namespace

#include "ApplicationShellTest.moc"
