/*
 * Drives StatusMenu from stored data to signals: a test fills a Contents value, passes it to
 * rebuild(), then reads the resulting QMenu or triggers its actions. RecordingActions turns the
 * signals into short strings, so one comparison covers the order, number and payload of the calls.
 * Ages are fixed through Contents::now, and widths are measured with font metrics instead of being
 * written down as pixels. The last test needs a window that can become active, because it sends
 * key presses to whatever has the focus.
 */
#include "app/shell/StatusMenu.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillane;
using Status = KeyboardShortcutManager::Status;

namespace {

// What the menu's items asked for, in order.
struct RecordingActions
{
    // The connections capture this and name no context object, so they last as long as the menu
    // does. The recorder must therefore not be copied or moved, and the menu must emit nothing
    // after the recorder is gone.
    explicit RecordingActions(StatusMenu &menu)
    {
        // Returns a slot that holds its own copy of the label, for signals whose arguments do not
        // matter or that have none.
        const auto record = [this](const QString &call) { return [this, call] { calls << call; }; };
        QObject::connect(&menu, &StatusMenu::newFileNoteRequested, record("newFileNote"));
        QObject::connect(&menu, &StatusMenu::openRecentNoteFileRequested,
                         [this](const RecentNote &n) { calls << "open " + n.noteTypeName; });
        QObject::connect(&menu, &StatusMenu::editRecentNoteRequested,
                         [this](const RecentNote &n) { calls << "edit " + n.noteTypeName; });
        QObject::connect(&menu, &StatusMenu::revealRecentNoteRequested,
                         [this](const RecentNote &n) { calls << "reveal " + n.noteTypeName; });
        // Records the matter instead of the note type, since the matter is what tells one "New
        // Note In" item from another.
        QObject::connect(&menu, &StatusMenu::newNoteInRecentMatterRequested,
                         [this](const RecentNote &n) { calls << "newIn " + n.matterLabel(); });
        QObject::connect(&menu, &StatusMenu::clearRecentNotesRequested, record("clear"));
        QObject::connect(&menu, &StatusMenu::openDraftRequested,
                         [this](const NoteDraft &d) { calls << "draft " + d.contextSavePath; });
        QObject::connect(&menu, &StatusMenu::settingsRequested, record("settings"));
        QObject::connect(&menu, &StatusMenu::welcomeGuideRequested, record("guide"));
        QObject::connect(&menu, &StatusMenu::aboutRequested, record("about"));
        QObject::connect(&menu, &StatusMenu::updateCheckRequested, record("updates"));
        QObject::connect(&menu, &StatusMenu::feedbackRequested, record("feedback"));
        QObject::connect(&menu, &StatusMenu::quitRequested, record("quit"));
    }
    QStringList calls;
};

// Builds a PDF note with a fixed creation time, so titles do not depend on the day of the run. Two
// calls with the same arguments differ only in their id; the file path is made from number and
// type alone.
RecentNote note(const QString &number, const QString &client, const QString &type)
{
    RecentNote n;
    n.id = QUuid::createUuid();
    n.fileURL = QUrl::fromLocalFile("/m/" + number + "/2026-01-08 01 " + type + ".pdf");
    n.matterNumber = number;
    n.clientName = client;
    n.noteTypeName = type;
    n.outputFormat = "pdf";
    n.createdAt = QDateTime(QDate(2026, 1, 8), QTime(14, 30));
    return n;
}

// Lists what a user would see: hidden actions are skipped and separators become "---". Because of
// the skipping, an index into this list need not be the index of the same item in actions().
QStringList texts(const QMenu *menu)
{
    QStringList list;
    for (const QAction *action : menu->actions()) {
        if (!action->isVisible())
            continue;
        list << (action->isSeparator() ? QStringLiteral("---") : action->text());
    }
    return list;
}

// Returns the first action whose text starts with prefix, hidden ones included, which lets a test
// ask whether a known item is visible. Gives nullptr when nothing matches, and most callers use
// the result unchecked, so a renamed item crashes the test instead of failing it.
QAction *named(const QMenu *menu, const QString &prefix)
{
    for (QAction *action : menu->actions())
        if (action->text().startsWith(prefix))
            return action;
    return nullptr;
}

// A control that takes every key for itself, as the shortcut recorder does while it records.
class TakesEveryKey : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    bool event(QEvent *event) override
    {
        // Qt sends ShortcutOverride to the focused widget before it looks for a matching shortcut.
        // Accepting it makes the key arrive as an ordinary key press, so no shortcut fires.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
};

} // namespace

TEST(StatusMenu, ItemsInOrderWithNothingSaved)
{
    StatusMenu menu;
    RecordingActions actions(menu);
    menu.rebuild({});
    EXPECT_EQ(texts(menu.menu()),
              (QStringList{"New File Note", "Recent Notes", "---", "Settings…", "---", "Welcome Guide…",
                           "About Quillane", "Check for Updates…", "Send Feedback…", "---", "Quit Quillane"}));
    EXPECT_EQ(texts(menu.recentNotesMenu()), QStringList{"No Recent Notes"});
    // The placeholder is an ordinary action; being disabled is what keeps a click on it from doing
    // anything.
    EXPECT_FALSE(menu.recentNotesMenu()->actions().first()->isEnabled());
    EXPECT_EQ(named(menu.menu(), "Settings")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(named(menu.menu(), "Quit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // In menu order, so the recorded calls must come out in the same order. "Recent Notes" is left
    // out because it only opens a submenu. Each title also serves as the prefix that named() looks
    // for.
    const QStringList top{"New File Note",      "Settings…",      "Welcome Guide…", "About Quillane",
                          "Check for Updates…", "Send Feedback…", "Quit Quillane"};
    for (const QString &title : top)
        named(menu.menu(), title)->trigger();
    EXPECT_EQ(actions.calls, (QStringList{"newFileNote", "settings", "guide", "about", "updates", "feedback", "quit"}));
}

TEST(StatusMenu, RecentNotesDraftsAndMattersFollowWhatIsStored)
{
    StatusMenu menu;
    RecordingActions actions(menu);
    StatusMenu::Contents contents;
    // The first and third notes share matter 013456, so three notes must give only two entries
    // under "New Note In".
    contents.recentNotes = {note("013456", "SMITH John", "Telephone Attendance"),
                            note("020001", "JONES Ann", "File Note"), note("013456", "SMITH John", "Advice Note")};
    // This draft has no editingNoteID and so counts as a new note; its copy below gets one and
    // counts as an edit. Their tooltips differ accordingly: "New note in …" against "Edit in …".
    NoteDraft fresh;
    fresh.contextSavePath = "/m/013456 - SMITH John - Estate of";
    fresh.noteDescription = "Call";
    fresh.bodyText = "Rang Jane";
    fresh.updatedAt = QDateTime(QDate(2026, 1, 8), QTime(12, 30));
    NoteDraft amend = fresh;
    amend.editingNoteID = QUuid::createUuid();
    amend.contextSavePath = "/m/020001";
    contents.drafts = {fresh, amend};
    // Ages are counted from this value, not from the clock: 14:30 less the drafts' 12:30 gives "2
    // hours ago" on any day.
    contents.now = QDateTime(QDate(2026, 1, 8), QTime(14, 30));
    menu.rebuild(contents);

    // Three notes, each a submenu, then the two matters once each, newest first, then Clear.
    const QStringList recent = texts(menu.recentNotesMenu());
    // Seven is three notes, a separator, "New Note In", another separator and "Clear Recent
    // Notes". The assertion stops the test here, since the next line indexes into the list.
    ASSERT_EQ(recent.size(), 7);
    EXPECT_TRUE(recent[0].startsWith("013456 SMITH John — Telephone Attendance"));
    EXPECT_EQ(recent.mid(3), (QStringList{"---", "New Note In", "---", "Clear Recent Notes"}));
    const QMenu *newIn = named(menu.recentNotesMenu(), "New Note In")->menu();
    EXPECT_EQ(texts(newIn), (QStringList{"013456 SMITH John", "020001 JONES Ann"}));
    EXPECT_EQ(texts(menu.editNoteMenu()).size(), 3);
    EXPECT_TRUE(menu.editNoteMenu()->menuAction()->isVisible());

    // The newest note's own submenu. Triggering its actions from top to bottom must record open,
    // edit and reveal, all for the same note.
    const QMenu *first = menu.recentNotesMenu()->actions().first()->menu();
    ASSERT_NE(first, nullptr);
    for (QAction *action : first->actions())
        action->trigger();
    // The last entry is the second matter, so the recorded "newIn 020001 JONES Ann" shows that an
    // item hands on its own note and not simply the newest one.
    newIn->actions().last()->trigger();
    named(menu.recentNotesMenu(), "Clear")->trigger();
    EXPECT_EQ(actions.calls, (QStringList{"open Telephone Attendance", "edit Telephone Attendance",
                                          "reveal Telephone Attendance", "newIn 020001 JONES Ann", "clear"}));

    EXPECT_EQ(named(menu.menu(), "Unsaved Drafts")->text(), "Unsaved Drafts (2)");
    const QList<QAction *> drafts = menu.draftsMenu()->actions();
    ASSERT_EQ(drafts.size(), 2);
    // The label is made from the folder's name and the draft's text: "013456 - SMITH John - Estate
    // of" loses its third part and gets an en dash, and the body "Rang Jane" is shown in
    // preference to the description "Call".
    EXPECT_EQ(drafts[0]->text(), "013456 – SMITH John — Rang Jane — 2 hours ago");
    EXPECT_EQ(drafts[0]->toolTip(),
              "New note in /m/013456 - SMITH John - Estate of. Unsaved drafts are kept for 30 days.");
    EXPECT_TRUE(drafts[1]->toolTip().startsWith("Edit in /m/020001"));

    // The next opening with nothing stored hides what is gone.
    menu.rebuild({});
    // The same StatusMenu is rebuilt, so this also covers items left over from the fuller
    // contents. They are looked up again, as pointers taken before a rebuild may no longer be
    // valid.
    EXPECT_FALSE(menu.editNoteMenu()->menuAction()->isVisible());
    EXPECT_EQ(texts(menu.recentNotesMenu()), QStringList{"No Recent Notes"});
    EXPECT_FALSE(named(menu.menu(), "Unsaved Drafts")->isVisible());
}

TEST(StatusMenu, NewFileNoteShowsTheLiveGlobalShortcutAndTheFileManagersFolder)
{
    // One row for newNoteKeySequence(): a stored key, its modifier mask and the shortcut's status,
    // with the sequence to show. The table fixes that "n" and "N" mean the same key, that mask 0
    // gives the same modifiers as 11, and that mask 8 with "q" gives no sequence even while
    // active. The disabled and unavailable rows repeat the first row's key and mask, so only the
    // status can account for their empty result.
    struct Case
    {
        const char *key;
        int mask;
        Status status;
        std::optional<QKeySequence> expected;
    } cases[] = {
        {"n", 11, Status::active, QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_N)},
        {"N", 0, Status::active, QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_N)},
        {"7", 5, Status::active, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_7)},
        {"q", 8, Status::active, std::nullopt},
        {"n", 11, Status::disabled, std::nullopt},
        {"n", 11, Status::unavailable, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StatusMenu::newNoteKeySequence(c.key, c.mask, c.status), c.expected) << c.key << c.mask;

    StatusMenu menu;
    RecordingActions actions(menu);
    StatusMenu::Contents contents;
    // The sequence travels inside Contents, so each rebuild has to be given it again.
    contents.newNoteShortcut = cases[0].expected;
    menu.rebuild(contents);
    EXPECT_EQ(menu.newFileNoteAction()->shortcut(), *cases[0].expected);
    // Changes the item's text in place, without a rebuild. The rebuild below drops the folder
    // again, so a caller that wants it shown must set it after rebuilding, never before.
    menu.setNewNoteFolder(QStringLiteral("013456 - SMITH John"));
    EXPECT_EQ(menu.newFileNoteAction()->text(), "New File Note — in 013456 - SMITH John");
    menu.rebuild(contents);
    EXPECT_EQ(menu.newFileNoteAction()->text(), "New File Note");
}

TEST(StatusMenu, TextsTooWideForHalfTheScreenAreCutAtTheirEndWithTheWholeTextInTheTooltip)
{
    StatusMenu menu;
    StatusMenu::Contents contents;
    RecentNote longNote = note("013456", "SMITH John", "Telephone Attendance");
    longNote.noteDescription = QStringLiteral("Call with the other side's solicitor about the settlement offer, "
                                              "the costs order and the timetable for the exchange of evidence, "
                                              "the mediation in March and the valuation of the family home");
    contents.recentNotes = {longNote};
    NoteDraft draft;
    draft.contextSavePath = "/m/013456 - SMITH John - Estate of";
    // Two hundred letters without a space: the cut cannot rely on finding a gap between words.
    draft.bodyText = QString(200, u'x');
    draft.updatedAt = contents.now = QDateTime(QDate(2026, 1, 8), QTime(14, 30));
    contents.drafts = {draft};
    menu.rebuild(contents);
    // Has to follow rebuild(), which would put the plain "New File Note" back and leave nothing to
    // cut.
    menu.setNewNoteFolder(QStringLiteral("013456 - SMITH John - Estate of the late Margaret Anne Smith-Worthington "
                                         "of Upper Kingsbury in the County of Hertfordshire, widow"));

    const QString title = longNote.menuTitle(contents.timeFormat);
    QAction *recent = menu.recentNotesMenu()->actions().first();
    const QMenu *noteMenu = recent->menu();
    // Every kind of item that carries text of the user's: the note in the recent list, the edit
    // and reveal items of its submenu, the same note in the edit menu, the draft, and the new note
    // item with its folder.
    const QList<QAction *> cut{recent,
                               noteMenu->actions().at(1),
                               noteMenu->actions().at(2),
                               menu.editNoteMenu()->actions().first(),
                               menu.draftsMenu()->actions().first(),
                               menu.newFileNoteAction()};
    // The top menu's font stands in for all the submenus, so one set of metrics serves every item
    // in the list.
    const QFontMetrics metrics = menu.menu()->fontMetrics();
    for (QAction *action : cut) {
        EXPECT_LE(metrics.horizontalAdvance(action->text()), StatusMenu::menuTextWidth())
            << action->text().toStdString();
        EXPECT_TRUE(action->text().endsWith(u'…')) << action->text().toStdString();
        // The first line of the tooltip holds the uncut text; details such as the date or how long
        // drafts are kept may follow on later lines.
        const QString whole = action->toolTip().section(u'\n', 0, 0);
        // With the ellipsis chopped off, what is shown must be a prefix of the whole text. This
        // proves that only the end was lost and nothing in the middle.
        EXPECT_TRUE(whole.startsWith(action->text().chopped(1)))
            << action->text().toStdString() << " / " << whole.toStdString();
    }
    // The matter, the type and the start of the description show; the whole title and the note's
    // date are in the tooltip.
    EXPECT_TRUE(recent->text().startsWith("013456 SMITH John — Telephone Attendance — Call with"))
        << recent->text().toStdString();
    EXPECT_EQ(recent->toolTip().section(u'\n', 0, 0), title);
    EXPECT_TRUE(recent->toolTip().section(u'\n', 1).startsWith(longNote.dateText(contents.timeFormat)));
    EXPECT_EQ(noteMenu->title(), recent->text());
    EXPECT_TRUE(menu.draftsMenu()->actions().first()->toolTip().contains("Unsaved drafts are kept for 30 days."));
}

// Measured in the font, at any width: whole when it fits, else cut at the end; a matter wider than
// half of the width leaves the other half to what follows it.
TEST(StatusMenu, MenuTextKeepsTheMatterAndTheDescriptionsStart)
{
    // The limits below are computed from these same metrics, so the expectations do not depend on
    // how many pixels a letter takes.
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    const QFontMetrics metrics(font);
    const QString matter = QStringLiteral("013456 SMITH-WORTHINGTON Margaret Anne and Others");
    const QString rest = QStringLiteral(" — Telephone Attendance — Call with agent — 8 Jan 14:30");
    const int wide = metrics.horizontalAdvance(matter + rest);
    // leadLength is the number of leading UTF-16 units that make up the matter, or 0 when the text
    // has no such part.
    struct Case
    {
        QString text;
        qsizetype leadLength;
        int maxWidth;
        QString startsWith; // empty: shown whole
    };
    // The first and third rows sit on either side of the limit: at exactly the full width nothing
    // is cut, one pixel less and the end goes. In the fourth the limit is one and a half times the
    // matter's width, so half of it is only three quarters of the matter, and the matter itself
    // must be shortened.
    const Case cases[] = {
        {matter + rest, matter.size(), wide, {}},
        {QString(61, u'a'), 0, metrics.horizontalAdvance(QString(61, u'a')), {}},
        {matter + rest, matter.size(), wide - 1, matter + QStringLiteral(" — Telephone Attendance — Call")},
        {matter + rest, matter.size(), metrics.horizontalAdvance(matter) * 3 / 2, QStringLiteral("013456 SMITH")},
        // An emoji at the cut stays whole or goes whole.
        {QString(20, u'a') + QStringLiteral("😀😀😀"), 0,
         metrics.horizontalAdvance(QString(20, u'a') + QStringLiteral("😀")), QString(20, u'a')},
    };
    for (const Case &c : cases) {
        const QString shown = StatusMenu::menuText(c.text, metrics, c.maxWidth, c.leadLength);
        if (c.startsWith.isEmpty()) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        EXPECT_LE(metrics.horizontalAdvance(shown), c.maxWidth) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(c.startsWith)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
        // An emoji takes two UTF-16 units. If the cut fell between them, toUcs4() would turn the
        // lone half into U+FFFD.
        EXPECT_FALSE(shown.toUcs4().contains(0xFFFD)) << "no half character: " << shown.toStdString();
    }
    // A matter too wide for half of the width is cut there, and the note's type still shows.
    const QString narrow = StatusMenu::menuText(matter + rest, metrics, metrics.horizontalAdvance(matter),
                                                matter.size());
    EXPECT_LE(metrics.horizontalAdvance(narrow.section(u'…', 0, 0) + u'…'), metrics.horizontalAdvance(matter) / 2);
    EXPECT_TRUE(narrow.section(u'…', 1).startsWith(QStringLiteral(" — Telephone"))) << narrow.toStdString();
}

// Notes lie in their matters' "Correspondence". Each matter folder is one New Note In item, named
// and handed on as that folder, whether the note named its folder (this version) or not (an earlier
// one), and whatever its number and client read.
TEST(StatusMenu, NewNoteInOffersEachMatterFolderOnce)
{
    // Files a note under /m/<matter>/Correspondence. The number and client that note() filled in
    // are replaced, as an optional holding an empty string is not the same as one with no value.
    // Without storedMatter the folder can only be worked out from the file's path.
    const auto filed = [](const QString &matter, const QString &type, std::optional<QString> number = std::nullopt,
                          std::optional<QString> storedMatter = std::nullopt) {
        RecentNote n = note({}, {}, type);
        n.fileURL = QUrl::fromLocalFile("/m/" + matter + "/Correspondence/2026-01-08 01 " + type + ".pdf");
        n.matterNumber = number;
        n.clientName.reset();
        n.matterFolderPath = storedMatter;
        return n;
    };
    StatusMenu menu;
    StatusMenu::Contents contents;
    // Six notes in four folders. "Practice Management" appears once with its folder stored and
    // once without, and both must lead to the same item. In the last row the matter folder itself
    // is called "Correspondence", so its file lies in /m/Correspondence/Correspondence.
    contents.recentNotes = {
        filed("Precedents", "File Note", std::nullopt, "/m/Precedents"),
        filed("Practice Management", "File Note"),
        filed("Practice Management", "Advice Note", std::nullopt, "/m/Practice Management"),
        filed("013456 - SMITH John", "File Note"),
        filed("013456 - SMITH John", "Advice Note", "013456"),
        filed("Correspondence", "File Note", std::nullopt, "/m/Correspondence"),
    };
    menu.rebuild(contents);

    QStringList matters;
    // The first six entries are the notes. Cutting at the first " — " leaves the matter; the plain
    // hyphen in "013456 - SMITH John" does not split it.
    for (const QString &title : texts(menu.recentNotesMenu()).mid(0, 6))
        matters << title.section(" — ", 0, 0);
    // The fifth note has a number but no client and reads just "013456", yet below it shares an
    // item with the fourth, because both lie in one folder.
    EXPECT_EQ(matters, (QStringList{"Precedents", "Practice Management", "Practice Management", "013456 - SMITH John",
                                    "013456", "Correspondence"}));
    const QMenu *newIn = named(menu.recentNotesMenu(), "New Note In")->menu();
    EXPECT_EQ(texts(newIn),
              (QStringList{"Precedents", "Practice Management", "013456 - SMITH John", "Correspondence"}));
    QStringList handedOn;
    // Collects the folder itself, not the label that RecordingActions would note, since the folder
    // is what a new note would be filed by.
    QObject::connect(&menu, &StatusMenu::newNoteInRecentMatterRequested,
                     [&](const RecentNote &n) { handedOn << n.matterFolder(); });
    for (QAction *item : newIn->actions())
        item->trigger();
    EXPECT_EQ(handedOn,
              (QStringList{"/m/Precedents", "/m/Practice Management", "/m/013456 - SMITH John", "/m/Correspondence"}));
}

// The keys shown beside "Settings…" and "Quit Quillane" do what the items do wherever the keyboard
// is: in a field or the text editor of any window, in a question over it, in the open menu (also
// with no window shown) and in a submenu, which close. Not while the item is not offered, nor where
// the control takes the key for itself.
TEST(StatusMenu, SettingsAndQuitKeysWorkInTheOpenMenuAndInEveryWindow)
{
    StatusMenu menu;
    RecordingActions actions(menu);
    menu.rebuild({});
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    column->addWidget(field);
    auto *editor = new QTextEdit(&window);
    column->addWidget(editor);
    auto *taker = new TakesEveryKey(&window);
    taker->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(taker);
    window.show();
    window.activateWindow();
    // Focus and window shortcuts work only in the active window, and a window system may activate
    // it some time after the request.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Declared after window, its parent, so it is destroyed first and window does not try to
    // delete an object on the stack.
    QMessageBox question(QMessageBox::Warning, "Discard?", "Discard?", QMessageBox::Cancel, &window);

    // Returns the control so that the call can stand directly as the target of keyClick().
    const auto focus = [](QWidget *control) {
        control->setFocus();
        return control;
    };
    // Uses popup(), which returns at once, where exec() would block until the menu closed. The
    // check is an EXPECT because an ASSERT returns without a value and cannot be used in a lambda
    // that returns one.
    const auto open = [](QMenu *popup, QPoint at) {
        popup->popup(at);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
        return popup;
    };
    // Each place is a function, not a widget, because a key press closes the menus: the place has
    // to be set up afresh for every key.
    const struct
    {
        const char *where;
        std::function<QWidget *()> takeKeyboard;
    } places[] = {
        {"a text field", [&] { return focus(field); }},
        {"a text editor", [&] { return focus(editor); }},
        {"a question",
         [&] {
             question.open();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&question));
             return &question;
         }},
        {"the open menu",
         [&] {
             return open(menu.menu(), {40, 40});
         }},
        // As a tray host's menu opens with no window of the application shown.
        {"the open menu, no window shown",
         [&] {
             // Leaves the popup as the only window, so a shortcut bound to this window alone would
             // not be found. The loop shows the window again afterwards.
             window.hide();
             return open(menu.menu(), {40, 40});
         }},
        {"a submenu",
         [&] {
             // The parent menu is opened first, so the key must close two popups, not just the one
             // that received it.
             open(menu.menu(), {40, 40});
             return open(menu.recentNotesMenu(), {240, 40});
         }},
    };
    const struct
    {
        Qt::Key key;
        QString item;
    } keys[] = {{Qt::Key_Comma, "settings"}, {Qt::Key_Q, "quit"}};
    for (const auto &place : places) {
        for (const auto &key : keys) {
            // Starting from an empty list shows that one press gives exactly one call: a shortcut
            // firing twice would read "quit, quit" and fail.
            actions.calls.clear();
            QTest::keyClick(place.takeKeyboard(), key.key, Qt::ControlModifier);
            EXPECT_EQ(actions.calls.join(", ").toStdString(), key.item.toStdString()) << place.where;
            EXPECT_FALSE(menu.menu()->isVisible()) << place.where;
            EXPECT_FALSE(menu.recentNotesMenu()->isVisible()) << place.where;
            // Puts back the state the next place expects, with the question gone and the window
            // shown and active, whichever place just ran.
            question.hide();
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        }
    }

    actions.calls.clear();
    // Nothing is checked straight after this press; the list is not cleared again, so the
    // isEmpty() check below covers this one and the two that follow.
    QTest::keyClick(focus(taker), Qt::Key_Q, Qt::ControlModifier);
    menu.setSettingsAvailable(false);
    QTest::keyClick(focus(field), Qt::Key_Comma, Qt::ControlModifier);
    // An unavailable item's key must neither trigger it nor close the menu, which is why the menu
    // is still expected to be visible.
    QTest::keyClick(open(menu.menu(), {40, 40}), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(menu.menu()->isVisible());
    EXPECT_TRUE(actions.calls.isEmpty()) << actions.calls.join(", ").toStdString();
    // The last press left the popup open, so it is closed here before the test's widgets are
    // destroyed.
    menu.menu()->hide();
}
