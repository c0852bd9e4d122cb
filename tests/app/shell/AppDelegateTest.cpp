#include "app/shell/AppDelegate.h"

#include "Vellumcraft/FileNote.h"
#include "Vellumcraft/JsonCoding.h"
#include "Vellumcraft/NoteFieldRules.h"
#include "app/requests/FolderNotAnswering.h"
#include "app/requests/RequestDeduplicator.h"
#include "app/requests/RequestRouter.h"
#include "app/requests/URLHandler.h"
#include "app/settings/AppSettings.h"
#include "app/storage/DraftStore.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SpotlightIndexer.h"
#include "platform/core/Bookmark.h"
#include "platform/core/Clock.h"
#include "platform/core/FileSystem.h"
#include "platform/core/OwnThreadRunner.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnansweringShare.h"
#include "tests/support/fakes/FakeActiveWindowSource.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeSearchIndex.h"
#include "tests/support/fakes/FakeTimerFactory.h"
#include "tests/support/fakes/FakeWorkspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace quillane;

namespace {

struct Log
{
    QStringList entries;
};

class FakePanel final : public NotePanelHandle
{
public:
    FakePanel(Log &log, MatterContext context, std::optional<QUuid> noteID)
        : m_log(log), m_context(std::move(context)), m_noteID(noteID)
    {
    }
    bool isVisible() const override { return visible; }
    void bringToFront() override { m_log.entries << "front"; }
    std::optional<QUrl> saveFolder() const override { return m_context.saveURL; }
    std::optional<QUuid> editingNoteID() const override { return m_noteID; }
    void flushDraft() override { m_log.entries << "flush"; }
    std::optional<QRect> frame() const override { return QRect(400, 30, 520, 380); }
    const MatterContext &context() const { return m_context; }
    QWidget *window() const override { return field.get(); }
    bool visible = true;
    // The panel's window, for the tests that follow the keyboard into it.
    std::unique_ptr<QLineEdit> field;

private:
    Log &m_log;
    MatterContext m_context;
    std::optional<QUuid> m_noteID;
};

// The delegate over fakes: folders resolve at once (a path holding "gone" does not exist), panels
// and toasts are recorded, the file manager answers what the test says.
class AppDelegateTest : public ::testing::Test
{
protected:
    AppDelegateTest() : settings(defaults, nullptr), indexer(std::make_shared<FakeSearchIndex>())
    {
        AppDelegate::Environment environment;
        environment.settings = &settings;
        environment.recentNotes = &recent;
        environment.drafts = &drafts;
        environment.indexer = &indexer;
        environment.workspace = &workspace;
        workspace.observe = [this](FakeWorkspace::Call call, const QUrl &file) {
            log.entries << (call == FakeWorkspace::Call::open ? "open " + file.toString()
                                                              : "reveal " + file.toLocalFile());
        };
        environment.clock = &clock;
        environment.timers = &timers;
        environment.activate = [this] { log.entries << "activate"; };
        environment.showToast = [this](const QString &message, const std::optional<QString> &detail, bool success,
                                       const QList<NotificationAction> &actions, const std::optional<QRect> &anchor) {
            QString entry = (success ? "toast+ " : "toast- ") + message;
            if (detail)
                entry += " | " + *detail;
            for (const auto &action : actions)
                entry += " [" + action.label + "]";
            log.entries << entry;
            lastActions = actions;
            lastAnchor = anchor;
        };
        environment.resolveFolder = [this](const QUrl &folder, const MatterContextResolver::Configuration &,
                                           std::function<void(AppDelegate::FolderResolution)> completion) {
            if (folder.toLocalFile().contains("slow"))
                slowAnswers.push_back([folder, completion](bool found) {
                    completion(found ? AppDelegate::FolderResolution{MatterContext(folder, folder)}
                                     : AppDelegate::FolderResolution{});
                });
            else if (unanswered.contains(folder.toLocalFile()))
                completion({std::nullopt, false});
            else if (missing.contains(folder.toLocalFile()))
                completion({});
            else if (folder.toLocalFile().contains("held"))
                heldResolutions.push_back([folder, completion] {
                    completion({MatterContext(folder, QUrl::fromLocalFile(folder.toLocalFile() + "/Correspondence"))});
                });
            else if (folder.toLocalFile().contains("gone"))
                completion({});
            else if (folder.toLocalFile().contains("silent"))
                completion({std::nullopt, false});
            else
                completion({MatterContext(folder, QUrl::fromLocalFile(folder.toLocalFile() + "/Correspondence"))});
        };
        environment.currentFinderTarget = [this](bool allowPrompt, QObject *,
                                                 std::function<void(std::optional<FinderTarget>)> completion) {
            log.entries << QString("ask file manager%1").arg(allowPrompt ? " (may prompt)" : "");
            if (fileManagerHolds)
                heldFileManagerAnswers.push_back(std::move(completion));
            else
                completion(fileManagerAnswer);
        };
        environment.makeNotePanel = [this](const MatterContext &context, const std::optional<RecentNote> &note,
                                           const NotePanelPrefill &prefill, AppDelegate::SaveCompletion,
                                           bool takeKeyboard) {
            log.entries << "panel " + context.saveURL.toLocalFile() + (note ? " amending" : "")
                               + (prefill.noteDescription ? " prefilled" : "") + (takeKeyboard ? "" : " unfocused");
            auto panel = std::make_unique<FakePanel>(log, context,
                                                     note ? std::optional<QUuid>(note->id) : std::nullopt);
            lastPanel = panel.get();
            if (panelsHaveWindows) {
                panel->field = std::make_unique<QLineEdit>();
                panel->field->show();
            }
            return panel;
        };
        environment.pickerEnvironment.mattersFolderPath = [] { return QString(); };
        environment.pickerEnvironment.patternType = [] {
            return ParsingPattern::PatternType(ParsingPattern::PatternType::legal);
        };
        environment.pickerEnvironment.defaults = &defaults;
        environment.pickerEnvironment.listCandidates = [](const QUrl &, ParsingPattern::PatternType) {
            return QList<MatterSearchResult>{};
        };
        environment.pickerEnvironment.runInBackground = [](std::function<void()> task) { task(); };
        environment.pickerEnvironment.schedule = [this](int delayMs, QObject *, std::function<void()> task) {
            if (queueTimers)
                pickerTimers.push_back({delayMs, std::move(task)});
            else
                task();
        };
        environment.pickerEnvironment.windows = &windows;
        environment.folderChooser = [](QWidget *, const QString &, const QUrl &) { return std::optional<QUrl>(); };
        delegate = std::make_unique<AppDelegate>(environment);
    }

    QStringList take() { return std::exchange(log.entries, {}); }

    // Runs the picker's timers due within `ms`, and those they start, in order of time.
    void passMs(int ms)
    {
        for (int now = 0;;) {
            auto next = std::min_element(pickerTimers.begin(), pickerTimers.end(),
                                         [](const auto &a, const auto &b) { return a.first < b.first; });
            if (next == pickerTimers.end() || next->first > ms)
                break;
            const int at = next->first;
            auto task = std::move(next->second);
            pickerTimers.erase(next);
            for (auto &timer : pickerTimers)
                timer.first -= at - now;
            ms -= at - now;
            task();
        }
        for (auto &timer : pickerTimers)
            timer.first -= ms;
    }

    // Types `text` into the window that has the keyboard, as the keyboard would.
    static void typeInto(QWidget *window, const QString &text)
    {
        for (const QChar c : text) {
            const int key = c == QLatin1Char('\n') ? int(Qt::Key_Return) : int(c.toUpper().unicode());
            const QString said = c == QLatin1Char('\n') ? QStringLiteral("\r") : QString(c);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, said);
            QCoreApplication::sendEvent(window, &press);
        }
    }

    FakePreferenceStore defaults;
    AppSettings settings;
    Log log;
    FakeWorkspace workspace;
    FakeClock clock;
    FakeTimerFactory timers{clock};
    RecentNotesManager recent{defaults};
    DraftStore drafts;
    SpotlightIndexer indexer;
    std::optional<FinderTarget> fileManagerAnswer;
    // While set, the file manager's answers wait here until the test gives them.
    bool fileManagerHolds = false;
    std::vector<std::function<void(std::optional<FinderTarget>)>> heldFileManagerAnswers;
    // Folders whose path holds "held" resolve only when the test answers them, in any order.
    std::vector<std::function<void()>> heldResolutions;
    // Folders that don't answer, or aren't there, until the test takes them out.
    QSet<QString> unanswered;
    QSet<QString> missing;
    FakePanel *lastPanel = nullptr;
    bool panelsHaveWindows = false;
    FakeActiveWindowSource windows;
    bool queueTimers = false;
    std::vector<std::pair<int, std::function<void()>>> pickerTimers;
    // Folders holding "slow" answer when the test says, found or not.
    std::vector<std::function<void(bool found)>> slowAnswers;
    QList<NotificationAction> lastActions;
    std::optional<QRect> lastAnchor;
    std::unique_ptr<AppDelegate> delegate;
};

const QUrl matter = QUrl::fromLocalFile("/m/013456 - SMITH John - Estate of");

// The texts a window's labels show, once the rows just replaced are gone and the new ones shown.
QString shownText(const QWidget *window)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList texts;
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisible())
            texts << label->text();
    return texts.join(' ');
}

} // namespace

TEST_F(AppDelegateTest, OneFunnelOpensAtMostOnePanel)
{
    delegate->openNotePanelForFolder(matter);
    EXPECT_EQ(take(), (QStringList{"activate", "panel /m/013456 - SMITH John - Estate of/Correspondence"}));
    EXPECT_TRUE(delegate->isNotePanelVisible());

    // The same folder again only fronts the panel; another folder or the same one while the panel
    // amends a note is refused with the toast.
    delegate->openNotePanelForFolder(matter);
    EXPECT_EQ(take(), (QStringList{"activate", "activate", "front"}));
    delegate->openNotePanelForFolder(QUrl::fromLocalFile("/m/020001 - JONES Ann - Lease"));
    EXPECT_EQ(take(), (QStringList{"activate", "activate", "front", "toast- Finish or cancel the open note first."}));
    // The toast keeps clear of the panel it speaks of.
    EXPECT_EQ(lastAnchor, QRect(400, 30, 520, 380));
    RecentNote amended;
    amended.id = QUuid::createUuid();
    delegate->presentNotePanel(MatterContext(matter, QUrl::fromLocalFile(matter.toLocalFile() + "/Correspondence/")),
                               amended, {});
    EXPECT_EQ(take(), (QStringList{"activate", "front", "toast- Finish or cancel the open note first."}));

    // The shortcut with a panel open only fronts it, never a toast.
    delegate->newNoteFromFinder();
    EXPECT_EQ(take(), (QStringList{"activate", "front"}));

    // A hidden panel counts as none.
    lastPanel->visible = false;
    delegate->openNotePanelForFolder(QUrl::fromLocalFile("/m/020001 - JONES Ann - Lease"));
    EXPECT_EQ(take(), (QStringList{"activate", "panel /m/020001 - JONES Ann - Lease/Correspondence"}));
}

// A folder that is gone is said to be gone; one that could not be looked into while a silent share
// held every thread may well be there, and is said to be waited for.
// A folder a silent share held resolves long after the user moved on: it opens no panel once a
// later one has been asked for, and refuses nothing when that later one is still open.
TEST_F(AppDelegateTest, OnlyTheLatestFolderAskedForIsPresented)
{
    const QUrl held = QUrl::fromLocalFile("/share/held/020001 - JONES Ann - Lease");
    const QUrl local = QUrl::fromLocalFile("/m/014333 - BROWN Amy - Lease");
    for (const bool laterPanelStaysOpen : {false, true}) {
        SCOPED_TRACE(laterPanelStaysOpen ? "the later panel is open" : "the later panel was closed");
        RecentNote note;
        note.fileURL = QUrl::fromLocalFile(held.toLocalFile() + "/Correspondence/01 File Note.pdf");
        delegate->newNoteInRecentMatter(note);
        delegate->openNotePanelForFolder(local);
        EXPECT_EQ(take(), (QStringList{"activate", "panel " + local.toLocalFile() + "/Correspondence"}));
        lastPanel->visible = laterPanelStaysOpen;
        heldResolutions.back()();
        heldResolutions.clear();
        EXPECT_EQ(take(), QStringList{});
        EXPECT_EQ(delegate->isNotePanelVisible(), laterPanelStaysOpen);
        lastPanel->visible = false;
    }
    // The latest request is presented whenever it comes.
    delegate->openNotePanelForFolder(held);
    heldResolutions.back()();
    EXPECT_EQ(take(), (QStringList{"activate", "panel " + held.toLocalFile() + "/Correspondence"}));
}

// A request of another program takes its turn as it comes, before its folder is looked at: any later
// request for a panel, on whatever road, overtakes it, and it overtakes a folder still held for an
// earlier one.
TEST_F(AppDelegateTest, ARequestsTurnCountsAmongTheFoldersAskedFor)
{
    const QUrl held = QUrl::fromLocalFile("/share/held/020001 - JONES Ann - Lease");
    const QUrl local = QUrl::fromLocalFile("/m/014333 - BROWN Amy - Lease");
    const std::function<bool()> first = delegate->takeTurn();
    EXPECT_TRUE(first());
    delegate->openNotePanelForFolder(local);
    EXPECT_EQ(take(), (QStringList{"activate", "panel " + local.toLocalFile() + "/Correspondence"}));
    EXPECT_FALSE(first());
    lastPanel->visible = false;

    RecentNote note;
    note.fileURL = QUrl::fromLocalFile(held.toLocalFile() + "/Correspondence/01 File Note.pdf");
    delegate->newNoteInRecentMatter(note);
    const std::function<bool()> later = delegate->takeTurn();
    heldResolutions.back()();
    heldResolutions.clear();
    EXPECT_EQ(take(), QStringList{});
    EXPECT_TRUE(later());
}

TEST_F(AppDelegateTest, AFolderThatDoesNotResolveEndsInAToastThatSaysWhy)
{
    const struct
    {
        const char *folder;
        QString toast;
    } cases[] = {
        {"/m/gone", "toast- Quillane couldn't find that folder, so it can't tell which matter the note is for. It "
                    "may have been moved, renamed or disconnected — choose the folder again."},
        {"/m/silent", "toast- " + FolderNotAnswering::message() + " | " + FolderNotAnswering::detail()},
    };
    for (const auto &c : cases) {
        delegate->openNotePanelForFolder(QUrl::fromLocalFile(c.folder));
        EXPECT_EQ(take(), (QStringList{"activate", c.toast})) << c.folder;
        EXPECT_FALSE(delegate->isNotePanelVisible());
    }
}

TEST_F(AppDelegateTest, AMatterLinkOpensItsPanelOrSaysTheMatterIsNotFound)
{
    testsupport::TempDir dir;
    const QString matters = dir.mkdir("Matters");
    const QString smith = QFileInfo(dir.mkdir("Matters/013456 - SMITH John - Estate of")).canonicalFilePath();
    URLHandler handler(
        &defaults, [&] { return matters; }, [] { return ParsingPattern::PatternType::legal; }, clock,
        FileSystem::real());
    // As the application has it: the handler hands every link to the router, the router to the delegate.
    RequestDeduplicator deduplicator(30.0);
    RequestRouter router(*delegate, deduplicator, {}, clock, FileSystem::real());
    handler.configure(router);
    struct Case
    {
        QString link;
        QStringList expected;
    };
    const Case cases[] = {
        // Said in the link's own terms: the number it named is not in the matters folder.
        {"quillane://new?matter=%20999999",
         {"toast- Quillane couldn't find matter 999999 in the matters folder, so "
          "the link can't start a note."}},
        {"quillane://new?matter=" + QString(50, '7'),
         {"toast- Quillane couldn't find matter " + QString(40, '7')
          + "… in the matters folder, so the link can't "
            "start a note."}},
        {"quillane://new?matter=013456", {"activate", "panel " + smith + "/Correspondence"}},
    };
    for (const Case &c : cases) {
        handler.handle(c.link);
        ASSERT_TRUE(testsupport::waitUntil([&] { return log.entries.size() >= c.expected.size(); }))
            << qPrintable(c.link);
        EXPECT_EQ(take(), c.expected) << qPrintable(c.link);
    }
}

TEST_F(AppDelegateTest, TheShortcutUsesAFreshMenuPrefetchOnceElseAsksTheFileManager)
{
    const FinderTarget trusted = FinderTarget::fromWindow(FinderFolderLookup::trusted(matter));
    struct Case
    {
        const char *name;
        std::optional<FinderTarget> prefetch;
        qint64 ageMs;
        std::optional<FinderTarget> answer;
        QStringList expected;
    } cases[] = {
        {"fresh trusted prefetch",
         trusted,
         9'000,
         std::nullopt,
         {"panel /m/013456 - SMITH John - Estate of/Correspondence"}},
        {"stale prefetch", trusted, 10'000, std::nullopt, {"ask file manager (may prompt)", "activate"}},
        {"suggested prefetch",
         FinderTarget::fromWindow(FinderFolderLookup::suggested(matter)),
         0,
         trusted,
         {"ask file manager (may prompt)", "activate",
          "panel /m/013456 - SMITH John - Estate of/Correspondence unfocused"}},
        {"no prefetch, file manager suggests",
         std::nullopt,
         0,
         FinderTarget::fromWindow(FinderFolderLookup::suggested(matter)),
         {"ask file manager (may prompt)", "activate"}},
    };
    for (const Case &c : cases) {
        fileManagerAnswer = c.answer;
        delegate->setMenuFinderTarget(c.prefetch);
        clock.advanceMs(c.ageMs);
        delegate->newNoteFromFinder();
        EXPECT_EQ(take(), c.expected) << c.name;
        if (lastPanel)
            lastPanel->visible = false;
        if (delegate->folderPicker())
            delegate->folderPicker()->finish(std::nullopt);
        // The prefetch is gone afterwards, used or not.
        fileManagerAnswer.reset();
        delegate->newNoteFromFinder();
        EXPECT_TRUE(take().contains("ask file manager (may prompt)")) << c.name;
        if (delegate->folderPicker())
            delegate->folderPicker()->finish(std::nullopt);
    }
}

// From the shortcut on, the keys are the application's: the picker shows at once, and the file
// manager's folder joins it when it comes. That folder is checked on disk first, which a share that
// stopped answering never ends: an answer after the wait opens nothing behind the user's back.
TEST_F(AppDelegateTest, TheShortcutShowsThePickerAtOnceAndTheFileManagersFolderJoinsIt)
{
    const FinderTarget trusted = FinderTarget::fromWindow(FinderFolderLookup::trusted(matter));
    const FinderTarget suggested = FinderTarget::fromWindow(FinderFolderLookup::suggested(matter));
    fileManagerHolds = true;
    delegate->newNoteFromFinder();
    ASSERT_NE(delegate->folderPicker(), nullptr);
    EXPECT_TRUE(delegate->folderPicker()->isVisible());
    // Asked before the picker shows, while the file manager is still the window the user was in.
    EXPECT_EQ(take(), (QStringList{"ask file manager (may prompt)", "activate"}));
    timers.advanceMs(AppDelegate::fileManagerWaitMs);
    heldFileManagerAnswers.back()(trusted);
    EXPECT_EQ(take(), QStringList{});
    EXPECT_TRUE(delegate->folderPicker()->isVisible());
    EXPECT_EQ(delegate->folderPicker()->model()->suggestedFolder(), std::nullopt);
    delegate->folderPicker()->finish(std::nullopt);

    // In time, a folder to file in is taken while the user has not begun to choose, and offered
    // once they have; a folder only to suggest is offered. The file manager's window is still the
    // active one then, which is no sign that the user went on to it: the picker hands the keyboard
    // over.
    DesktopWindow fileManagerWindow;
    fileManagerWindow.id = 0x5000001;
    windows.activate(fileManagerWindow);
    const struct
    {
        const char *name;
        FinderTarget answer;
        QString typedFirst;
        QStringList expected;
    } cases[] = {
        {"a folder to file in", trusted, "", {"panel /m/013456 - SMITH John - Estate of/Correspondence unfocused"}},
        {"a folder to file in, the user typing", trusted, "01", {}},
        {"a folder to suggest", suggested, "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        delegate->newNoteFromFinder();
        take();
        FolderPickerWindowController *picker = delegate->folderPicker();
        picker->model()->setQuery(c.typedFirst);
        timers.advanceMs(AppDelegate::fileManagerWaitMs - 1);
        heldFileManagerAnswers.back()(c.answer);
        EXPECT_EQ(take(), c.expected);
        const bool offered = c.expected.isEmpty();
        EXPECT_EQ(picker->isVisible(), offered);
        if (offered) {
            EXPECT_EQ(picker->model()->suggestedFolder(), matter);
            picker->finish(std::nullopt);
        } else {
            lastPanel->visible = false;
        }
    }
}

TEST_F(AppDelegateTest, ThePickersChoiceTakesTheFunnelWithItsPrefill)
{
    NotePanelPrefill prefill;
    prefill.noteDescription = QStringLiteral("Call with agent");
    delegate->openNotePanel(std::nullopt, matter, prefill);
    ASSERT_NE(delegate->folderPicker(), nullptr);
    EXPECT_TRUE(delegate->folderPicker()->isVisible());
    take();
    // A second request while the picker is open only fronts it; its prefill is dropped.
    delegate->openNotePanel(std::nullopt, std::nullopt, {});
    delegate->folderPicker()->finish(matter);
    EXPECT_EQ(take(), (QStringList{"activate", "activate",
                                   "panel /m/013456 - SMITH John - Estate of/Correspondence prefilled unfocused"}));
}

// What is typed after the picker's Return is never lost on the way to a panel that is slow to
// come, or that doesn't come.
TEST_F(AppDelegateTest, KeysTypedAfterThePickersReturnReachTheNoteOrItsDraft)
{
    queueTimers = true;
    // Drafts older than a month are not offered.
    clock.setNow(QDateTime::currentDateTime());
    const auto pickTyping = [&](const QString &folder, const QString &typed) {
        delegate->openNotePanel(std::nullopt, std::nullopt, {});
        FolderPickerWindowController *picker = delegate->folderPicker();
        picker->finish(QUrl::fromLocalFile(folder));
        typeInto(picker->window(), typed);
        return picker;
    };
    const auto draftBody = [&](const QString &path) {
        const std::optional<NoteDraft> draft = drafts.findDraft(path, std::nullopt);
        return (draft ? draft->bodyText : QStringLiteral("(no draft)")).toStdString();
    };

    // Slow: long past the first seconds the picker still holds the keys, and says why.
    FolderPickerWindowController *picker = pickTyping("/m/slow 1", "Rang Amy");
    passMs(30'000);
    EXPECT_TRUE(picker->holdsKeysForPanel());
    EXPECT_TRUE(picker->window()->isVisible());
    const QString shown = shownText(picker->window());
    EXPECT_TRUE(shown.contains("Waiting for slow 1 to answer")) << shown.toStdString();
    // ... and when it can't be opened after all, what was typed is the folder's draft, with what
    // is typed on until the typing pauses; the toast says where it is.
    take();
    slowAnswers.back()(false);
    EXPECT_TRUE(shownText(picker->window()).contains("What you type is kept as a draft for slow 1"));
    typeInto(picker->window(), " about\nthe lease");
    passMs(1000);
    typeInto(picker->window(), ".");
    EXPECT_EQ(take().join('\n').toStdString(), "");
    passMs(FolderPickerWindowController::keepPauseMs);
    EXPECT_EQ(draftBody("/m/slow 1"), "Rang Amy about\nthe lease.");
    EXPECT_EQ(take().join('\n').toStdString(),
              (QStringList{"toast- Quillane couldn't find that folder, so it can't tell which matter the "
                           "note is for. It may have been moved, renamed or disconnected — choose the "
                           "folder again. | What you typed is kept as a draft for slow 1: open it from "
                           "Unsaved Drafts in Quillane's menu."}
                   .join('\n')
                   .toStdString()));
    EXPECT_FALSE(picker->window()->isVisible());
    EXPECT_FALSE(picker->holdsKeysForPanel());

    // A draft the folder has already keeps its text ahead of what is typed now; closing the
    // picker ends the wait for a pause.
    picker = pickTyping("/m/slow 1", "Second call");
    slowAnswers.back()(false);
    picker->window()->close();
    EXPECT_EQ(draftBody("/m/slow 1"), "Rang Amy about\nthe lease.\nSecond call");

    // Another note's panel was asked for after the pick: the pick is not presented, and its keys are
    // not typed into that panel but kept for their own folder.
    picker = pickTyping("/m/slow 2", "For Gary");
    take();
    delegate->openNotePanelForFolder(matter);
    slowAnswers.back()(true);
    passMs(FolderPickerWindowController::keepPauseMs);
    EXPECT_EQ(draftBody("/m/slow 2"), "For Gary");
    EXPECT_EQ(take().join('\n').toStdString(),
              QStringList({"activate", "panel /m/013456 - SMITH John - Estate of/Correspondence",
                           "toast- What you typed is kept as a draft for slow 2: open it from Unsaved Drafts in "
                           "Quillane's menu."})
                  .join('\n')
                  .toStdString());
    lastPanel->visible = false;

    // A new picker while one still waits, and a quit: each keeps what the waiting one holds.
    pickTyping("/m/slow 3", "Before the next");
    delegate->openNotePanel(std::nullopt, std::nullopt, {});
    EXPECT_EQ(draftBody("/m/slow 3"), "Before the next");
    pickTyping("/m/slow 4", "Before quitting");
    delegate->flushOpenDraft();
    EXPECT_EQ(draftBody("/m/slow 4"), "Before quitting");
    for (const QString folder : {"/m/slow 1", "/m/slow 2", "/m/slow 3", "/m/slow 4"})
        drafts.clearDraftNow(folder, std::nullopt);
}

// Keys kept for a panel that never came are the draft that panel would have written, had it opened
// at the first of them: dated then, not at the epoch, and found by the matter's next panel, which saves
// in the matter's subfolder, whichever road kept them.
TEST_F(AppDelegateTest, KeysKeptForAPanelThatNeverCameAreTheDraftItsPanelWouldHaveWritten)
{
    queueTimers = true;
    const QString held = "/m/held/020001 - JONES Ann - Lease";
    const QString correspondence = held + "/Correspondence";
    const struct
    {
        const char *road;
        // Ends the wait for the panel once the keys are typed.
        std::function<void()> keep;
        bool saveFolderKnown;
    } roads[] = {
        {"the folder doesn't answer", [&] { passMs(FolderPickerWindowController::keepPauseMs); }, false},
        {"the folder is gone", [&] { passMs(FolderPickerWindowController::keepPauseMs); }, false},
        {"the application quits", [&] { delegate->flushOpenDraft(); }, false},
        {"a second picker is asked for",
         [&] {
             delegate->openNotePanel(std::nullopt, std::nullopt, {});
             delegate->folderPicker()->finish(std::nullopt);
         },
         false},
        {"a later panel wins, then the folder answers",
         [&] {
             delegate->openNotePanelForFolder(matter);
             lastPanel->visible = false;
             heldResolutions.front()();
         },
         true},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        heldResolutions.clear();
        unanswered = road.road == std::string("the folder doesn't answer") ? QSet<QString>{held} : QSet<QString>{};
        missing = road.road == std::string("the folder is gone") ? QSet<QString>{held} : QSet<QString>{};
        const QDateTime firstKey = QDateTime::currentDateTime();
        clock.setNow(firstKey);
        delegate->openNotePanel(std::nullopt, std::nullopt, {});
        FolderPickerWindowController *picker = delegate->folderPicker();
        picker->finish(QUrl::fromLocalFile(held));
        typeInto(picker->window(), "Rang Ann");
        clock.advanceMs(3 * 60'000);
        typeInto(picker->window(), " back");
        road.keep();

        std::optional<NoteDraft> draft = drafts.findDraft(road.saveFolderKnown ? correspondence : held, std::nullopt);
        ASSERT_TRUE(draft);
        EXPECT_EQ(draft->bodyText, "Rang Ann back");
        EXPECT_EQ(draft->customDate, NoteFieldRules::minutePrecision(firstKey))
            << draft->customDate.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(draft->saveFolderUnknown, !road.saveFolderKnown);
        EXPECT_EQ(draft->contextMatterPath, held);

        // The matter's next panel saves in its subfolder, and finds the kept words there.
        unanswered.clear();
        missing.clear();
        take();
        delegate->openNotePanelForFolder(QUrl::fromLocalFile(held));
        heldResolutions.back()();
        EXPECT_EQ(take(), (QStringList{"activate", "panel " + correspondence}));
        draft = drafts.findDraft(correspondence, std::nullopt);
        ASSERT_TRUE(draft);
        EXPECT_EQ(draft->bodyText, "Rang Ann back");
        EXPECT_EQ(draft->customDate, NoteFieldRules::minutePrecision(firstKey));
        EXPECT_FALSE(draft->saveFolderUnknown);
        EXPECT_FALSE(drafts.findDraft(held, std::nullopt));
        lastPanel->visible = false;
        drafts.clearDraftNow(correspondence, std::nullopt);
    }
}

// Keys the picker kept before they were dated, as that version wrote them into the drafts file: with
// no date (midnight of 1 January 1970 where it ran) and no note type, keyed on the folder picked when
// it could not be looked into, else on the save folder. Read now, each is dated when it was kept, and
// the matter's next panel finds it in its subfolder.
TEST_F(AppDelegateTest, KeysKeptUndatedByThePreviousVersionAreDatedAndReachTheMattersPanel)
{
    const QString held = "/m/held/020001 - JONES Ann - Lease";
    const QString correspondence = held + "/Correspondence";
    // The store dates drafts by the real clock.
    clock.setNow(QDateTime::currentDateTime());
    const QDateTime keptAt = clock.now().addSecs(-3 * 3600);
    const struct
    {
        const char *kept;
        QString savePath;
        double customDate; // seconds from 2001-01-01 UTC, as the writer put down the missing date
    } cases[] = {
        {"unlooked into, in UTC", held, -978307200},
        {"unlooked into, at UTC+10", held, -978343200},
        {"unlooked into, at UTC-5", held, -978289200},
        {"for the save folder found", correspondence, -978307200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kept);
        const QJsonObject written{
            {"contextSavePath", c.savePath},
            {"noteTypeID", "00000000-0000-0000-0000-000000000000"},
            {"noteDescription", ""},
            {"telephoneNumber", ""},
            {"durationText", ""},
            {"bodyText", "Rang Ann back"},
            {"customDate", c.customDate},
            {"updatedAt", json::dateToJson(keptAt)},
            {"contextMatterPath", held},
        };
        {
            QFile file(drafts.filePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QJsonDocument(QJsonArray{written}).toJson(QJsonDocument::Compact));
        }
        std::optional<NoteDraft> draft = drafts.findDraft(c.savePath, std::nullopt);
        ASSERT_TRUE(draft);
        EXPECT_EQ(draft->customDate, NoteFieldRules::minutePrecision(keptAt))
            << draft->customDate.toString(Qt::ISODate).toStdString();

        take();
        delegate->openNotePanelForFolder(QUrl::fromLocalFile(held));
        ASSERT_FALSE(heldResolutions.empty());
        heldResolutions.back()();
        EXPECT_EQ(take(), (QStringList{"activate", "panel " + correspondence}));
        draft = drafts.findDraft(correspondence, std::nullopt);
        ASSERT_TRUE(draft);
        EXPECT_EQ(draft->bodyText, "Rang Ann back");
        EXPECT_EQ(draft->customDate, NoteFieldRules::minutePrecision(keptAt));
        EXPECT_FALSE(draft->saveFolderUnknown);
        EXPECT_FALSE(drafts.findDraft(held, std::nullopt));
        lastPanel->visible = false;
        heldResolutions.clear();
        drafts.clearDraftNow(correspondence, std::nullopt);
    }
}

// A user who went on to another application while the folder was opening keeps the keyboard there:
// the panel comes without taking it, with what was typed before.
TEST_F(AppDelegateTest, APanelForAUserGoneToAnotherWindowLeavesItTheKeyboard)
{
    queueTimers = true;
    panelsHaveWindows = true;
    for (const bool movedOn : {false, true}) {
        SCOPED_TRACE(movedOn ? "moved on" : "stayed");
        delegate->openNotePanel(std::nullopt, std::nullopt, {});
        FolderPickerWindowController *picker = delegate->folderPicker();
        picker->finish(QUrl::fromLocalFile("/m/slow"));
        typeInto(picker->window(), "Rang");
        windows.userMovedOn = movedOn;
        take();
        slowAnswers.back()(true);
        EXPECT_EQ(take(), (QStringList{"panel /m/slow unfocused"}));
        QLineEdit *field = lastPanel->field.get();
        ASSERT_TRUE(testsupport::waitUntil([&] { return field->text() == "Rang"; })) << field->text().toStdString();
        EXPECT_EQ(field->isActiveWindow(), !movedOn);
        EXPECT_FALSE(picker->holdsKeysForPanel());
        lastPanel->visible = false;
        lastPanel->field->hide();
    }
}

TEST_F(AppDelegateTest, SaveResultsBecomeToasts)
{
    const QUrl saved = QUrl::fromLocalFile("/m/x/2026-01-08 03 Telephone Attendance - Call with agent.pdf");
    delegate->handleSaveResult(SaveResult(saved), SaveFeedback{});
    EXPECT_EQ(take(), (QStringList{"toast+ Saved 2026-01-08 03 Telepho…- Call with agent.pdf [Open] [Show]"}));
    lastActions[1].handler();
    EXPECT_EQ(take(), (QStringList{"reveal " + saved.toLocalFile()}));

    delegate->handleSaveResult(SaveResult(SaveError::readOnlyFolder()), SaveFeedback{});
    const QString failure = take().value(0);
    EXPECT_TRUE(failure.startsWith("toast- " + SaveError::readOnlyFolder().errorDescription() + " | "))
        << failure.toStdString();
}

TEST_F(AppDelegateTest, DraftsAndRecentMattersAreRefusedWhileAPanelIsOpen)
{
    delegate->openNotePanelForFolder(matter);
    take();
    NoteDraft draft;
    draft.contextSavePath = matter.toLocalFile();
    delegate->openDraft(draft);
    EXPECT_EQ(take(), (QStringList{"activate", "front", "toast- Finish or cancel the open note first."}));

    lastPanel->visible = false;
    // A draft whose folder is gone still opens, in its own folder.
    NoteDraft goneDraft;
    goneDraft.contextSavePath = "/m/gone/Correspondence";
    delegate->openDraft(goneDraft);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !log.entries.isEmpty(); }));
    EXPECT_EQ(take(), (QStringList{"panel /m/gone/Correspondence"}));
}

// A draft reopens for the matter folder it was written for and saves where it was saved, also when
// an earlier version stored only its save folder.
TEST_F(AppDelegateTest, ADraftReopensForItsMatterFolderAndItsSaveFolder)
{
    testsupport::TempDir dir;
    const QString smith = dir.mkdir("SMITH John");
    const QString correspondence = dir.mkdir("SMITH John/Correspondence");
    const QString advice = dir.mkdir("SMITH John/Advice");
    struct Case
    {
        QString savePath;
        std::optional<QString> matterPath;
    };
    for (const Case &c : {Case{correspondence, smith}, Case{advice, smith}, Case{correspondence, std::nullopt}}) {
        NoteDraft draft;
        draft.contextSavePath = c.savePath;
        draft.contextMatterPath = c.matterPath;
        delegate->openDraft(draft);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !log.entries.isEmpty(); }));
        EXPECT_EQ(take(), (QStringList{"activate", "panel " + c.savePath}));
        ASSERT_TRUE(lastPanel);
        EXPECT_EQ(lastPanel->context().matterRootPath(), smith) << c.savePath.toStdString();
        lastPanel->visible = false;
    }
}

// A draft or a recent note on a share whose server stopped answering: choosing it must neither
// freeze the application nor hold a thread the quit waits for, on each road to it.
TEST_F(AppDelegateTest, ADraftOrANoteOnAShareThatDoesntAnswerLeavesTheMainThreadAndTheQuitFree)
{
    struct Road
    {
        const char *name;
        std::function<void(AppDelegate &, const QString &matter)> choose;
        // What the delegate does once the server has gone away and the look-up fails.
        std::function<QString(const QString &matter)> afterwards;
    };
    const auto recentNote = [](const QString &matter) {
        RecentNote note;
        note.fileURL = QUrl::fromLocalFile(matter + QStringLiteral("/Correspondence/01 File Note.pdf"));
        note.matterFolderPath = matter;
        return note;
    };
    const auto cantFind = [](const QString &) {
        return QStringLiteral("toast- Can't find this note's file — it may have been renamed or moved.");
    };
    const std::vector<Road> roads{
        {"a draft",
         [](AppDelegate &delegate, const QString &matter) {
             NoteDraft draft;
             draft.contextSavePath = matter + QStringLiteral("/Correspondence");
             draft.contextMatterPath = matter;
             delegate.openDraft(draft);
         },
         [](const QString &matter) { return "panel " + matter + "/Correspondence"; }},
        {"a recent note's Edit",
         [&](AppDelegate &delegate, const QString &matter) { delegate.openRecentNote(recentNote(matter)); }, cantFind},
        {"a recent note's Open",
         [&](AppDelegate &delegate, const QString &matter) { delegate.openRecentNoteFile(recentNote(matter)); },
         cantFind},
        {"a recent note's Reveal",
         [&](AppDelegate &delegate, const QString &matter) { delegate.revealRecentNote(recentNote(matter)); },
         cantFind},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        auto share = std::make_unique<testsupport::UnansweringShare>();
        if (!share->skipReason().isEmpty())
            GTEST_SKIP() << qPrintable(share->skipReason());
        QDir(share->server()).mkpath(QStringLiteral("SMITH John/Correspondence"));
        const QString smith = share->mountPoint() + QStringLiteral("/SMITH John");
        share->stopAnswering();
        // Should the share be waited for after all, it gives way after a while instead of holding the
        // test for good.
        const qint64 held = share->msHeldBy([&] { road.choose(*delegate, smith); });
        EXPECT_LT(held, 1000) << "the main thread waited for the share";
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(200)) << "the look-up holds a thread the quit waits for";
        EXPECT_TRUE(log.entries.isEmpty());

        // The server goes away: the look-up fails.
        share.reset();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !log.entries.isEmpty(); }));
        EXPECT_EQ(take(), QStringList{road.afterwards(smith)});
        if (lastPanel)
            lastPanel->visible = false;
    }
}

// Recent notes chosen while a share holds more looks than its room keeps: the one its full room
// turns away is said to be waited for, not gone, and a note on this computer still opens at once.
TEST_F(AppDelegateTest, ARecentNoteOnAShareWithAFullRoomIsWaitedForAndALocalOneStillOpens)
{
    auto share = std::make_unique<testsupport::UnansweringShare>();
    if (!share->skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share->skipReason());
    const int held = OwnThreadRunner::sharedMaxThreadsPerRoom + 1;
    const auto noteOn = [](const QString &file) {
        RecentNote note;
        note.fileURL = QUrl::fromLocalFile(file);
        return note;
    };
    for (int i = 0; i < held; ++i)
        QDir(share->server()).mkpath(QStringLiteral("Matter %1").arg(i));
    share->stopAnswering();
    for (int i = 0; i < held; ++i)
        delegate->openRecentNoteFile(
            noteOn(share->mountPoint() + QStringLiteral("/Matter %1/01 File Note.pdf").arg(i)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !log.entries.isEmpty(); }, 1000));
    EXPECT_EQ(take(), QStringList{"toast- " + FolderNotAnswering::message() + " | " + FolderNotAnswering::detail()});

    testsupport::TempDir dir;
    const QString local = dir.writeFile("BROWN Amy/01 File Note.pdf", "%PDF-");
    delegate->openRecentNoteFile(noteOn(local));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !log.entries.isEmpty(); }, 1000));
    EXPECT_EQ(take(), QStringList{"open " + QUrl::fromLocalFile(local).toString()});
    share.reset();
}

// A new note in a recent matter is started from the matter folder its note was saved for, never
// from the subfolder the note lies in, also for a note an earlier version recorded without it.
TEST_F(AppDelegateTest, ANewNoteInARecentMatterStartsFromItsMatterFolder)
{
    const QString practice = "/m/Practice Management";
    struct Case
    {
        QString file;
        std::optional<QString> matterFolder;
    };
    for (const Case &c : {Case{practice + "/Correspondence/01 File Note.pdf", practice},
                          Case{practice + "/Correspondence/01 File Note.pdf", std::nullopt},
                          Case{practice + "/correspondence/01 File Note.pdf", std::nullopt},
                          Case{practice + "/01 File Note.pdf", std::nullopt}}) {
        RecentNote note;
        note.fileURL = QUrl::fromLocalFile(c.file);
        note.matterFolderPath = c.matterFolder;
        delegate->newNoteInRecentMatter(note);
        EXPECT_EQ(take(), (QStringList{"panel " + practice + "/Correspondence"})) << c.file.toStdString();
        ASSERT_TRUE(lastPanel);
        EXPECT_EQ(lastPanel->context().matterRootPath(), practice) << c.file.toStdString();
        lastPanel->visible = false;
    }
}

// An amended note is saved back where it lies, for the matter folder it was saved for.
TEST_F(AppDelegateTest, AnAmendedNoteKeepsItsFolderAndItsMatter)
{
    testsupport::TempDir dir;
    const QString practice = dir.mkdir("Practice Management");
    const QString file = dir.writeFile("Practice Management/Correspondence/01 File Note.pdf", "%PDF-");
    for (const std::optional<QString> &matterFolder : {std::optional<QString>(practice), std::optional<QString>()}) {
        RecentNote note;
        note.fileURL = QUrl::fromLocalFile(file);
        note.matterFolderPath = matterFolder;
        delegate->openRecentNote(note);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !log.entries.isEmpty(); }));
        EXPECT_EQ(take(), (QStringList{"panel " + practice + "/Correspondence amending"}));
        ASSERT_TRUE(lastPanel);
        EXPECT_EQ(lastPanel->context().matterRootPath(), practice);
        lastPanel->visible = false;
    }
}

// A note whose folder was moved away since it was saved, and a link put under the folder's name, is
// not opened for editing where the link leads unless that still lies in the matter.
TEST_F(AppDelegateTest, EditNoteRefusesANoteWhoseFolderNoLongerLiesInItsMatter)
{
    testsupport::TempDir dir;
    const QString practice = dir.mkdir("Practice Management");
    const QString folder = dir.mkdir("Practice Management/Correspondence");
    const QString file = dir.writeFile("Practice Management/Correspondence/01 File Note.pdf", "%PDF-");
    const struct
    {
        const char *name;
        QString movedTo;
        QString afterwards;
    } cases[] = {
        {"moved out of the matter", dir.mkdir("Elsewhere") + "/Moved",
         "toast- This note's folder was moved or replaced since it was saved, so it is no longer in its matter and "
         "can't be edited from here."},
        {"moved within the matter", practice + "/Moved", "panel " + practice + "/Correspondence amending"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().rename(folder, c.movedTo));
        ASSERT_TRUE(QFile::link(c.movedTo, folder));
        RecentNote note;
        note.fileURL = QUrl::fromLocalFile(file);
        note.matterFolderPath = practice;
        delegate->openRecentNote(note);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !log.entries.isEmpty(); }));
        EXPECT_EQ(take(), QStringList{c.afterwards});
        if (lastPanel)
            lastPanel->visible = false;
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().rename(c.movedTo, folder));
    }
}

TEST_F(AppDelegateTest, QuittingFlushesTheOpenPanelsDraftFirst)
{
    QStringList order;
    delegate->openNotePanelForFolder(matter);
    take();
    delegate->quit();
    EXPECT_EQ(take(), QStringList{"flush"});
}

TEST(AppDelegateRules, DescriptionFromAFileName)
{
    const QString longDescription = QString(240, QChar('x'));
    struct Case
    {
        QString baseName;
        std::optional<QString> stored;
        std::optional<QString> expected;
    } cases[] = {
        {"2026-01-08 03 Telephone Attendance - Call with agent", std::nullopt, QString("Call with agent")},
        {"2026-01-08 03 Telephone Attendance", QString("Call"), std::nullopt},
        {"2026-01-08 03 Telephone Attendance - Called back", QString("Call with agent"), QString("Called back")},
        // Cleaning took the slash and the colon out of the name: the stored text is kept.
        {"2026-01-08 03 Telephone Attendance - Re AB settlement 230pm", QString("Re A/B settlement: 2:30pm"),
         QString("Re A/B settlement: 2:30pm")},
        {"2026-01-08 03 Telephone Attendance - " + longDescription.left(200), longDescription, longDescription},
        // A shorter description the user typed into the name is theirs, even when it starts the same.
        {"2026-01-08 03 Telephone Attendance - Call", QString("Call with agent"), QString("Call")},
        {"Some other name", std::nullopt, QString("Some other name")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppDelegate::descriptionFromFileName(c.baseName, "Telephone Attendance", c.stored), c.expected)
            << c.baseName.toStdString();
}

TEST(AppDelegateRules, FeedbackLinkEncodesEverythingButTheUnreservedCharacters)
{
    const QUrl link = AppDelegate::feedbackMailURL("1.0+dfsg-1", "1.0+dfsg-1", "Debian GNU/Linux 12 (bookworm) & co=x");
    ASSERT_TRUE(link.isValid());
    const QString text = link.toString(QUrl::FullyEncoded);
    EXPECT_EQ(text,
              "mailto:support@quillane.app?subject=Quillane%20Feedback&body=%0A%0A---%0AQuillane%201.0%2Bdfsg-1%20"
              "%281.0%2Bdfsg-1%29%0ALinux%20Debian%20GNU%2FLinux%2012%20%28bookworm%29%20%26%20co%3Dx");
}
