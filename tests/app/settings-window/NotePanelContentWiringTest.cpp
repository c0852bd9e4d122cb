// The note panel as the application makes it: every menu item and toolbar button must do something
// a user can see. An action whose hook nobody set does nothing at all, and nothing else catches it.

#include "app/panel/NoteCreationPanel.h"
#include "app/panel/NoteCreationPanelView.h"
#include "app/panel/NotePanelContent.h"
#include "app/panel/NotePanelSession.h"
#include "app/settings-window/SettingsWindowController.h"
#include "app/settings/AppSettings.h"
#include "app/storage/DraftStore.h"
#include "platform/core/PartLoader.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;

// What a user could notice after pressing something.
struct Observable
{
    QString body;
    bool bold = false;
    bool italic = false;
    bool guideShown = false;
    bool calendarShown = false;
    bool bodyFocused = false;
    QUrl saveFolder;
    // Names of session requests that the fixture records, since a request for a folder or a size
    // reset opens nothing by itself here.
    QStringList callbacks;
    bool settingsShown = false;
    SettingsSection settingsSection;
    // Visible top-level windows other than the panel and the settings window, so an opened dialog
    // or popup counts as an effect.
    QSet<QWidget *> windows;
    QString dictationLook;

    // The defaulted comparison covers each field, so a field added to the struct and filled in
    // observe() takes part at once.
    bool operator==(const Observable &) const = default;
};

// Builds the panel through the application's factory, then compares snapshots of it taken before
// and after an action. settle() sets the starting point, observe() takes the snapshot and
// changedFrom() waits for a difference.
class NotePanelContentWiringTest : public ::testing::Test
{
protected:
    NotePanelContentWiringTest()
    {
        matter = dir.mkdir(u"013456 - SMITH John - Estate of"_s);
        dir.mkdir(u"013456 - SMITH John - Estate of/Correspondence"_s);
        // This goes into the shared settings, and gives the Insert menu a snippet titled Signature
        // to offer.
        AppSettings::shared().setSnippets({Snippet{QUuid::createUuid(), u"Signature"_s, u"Kind regards"_s}});
        session = std::make_unique<NotePanelSession>(MatterContext(QUrl::fromLocalFile(matter),
                                                                   QUrl::fromLocalFile(matter), u"013456"_s,
                                                                   u"SMITH John"_s, u"Estate of"_s),
                                                     std::nullopt, NotePanelPrefill{}, drafts);
        // These two signals ask the owner of the session to act. The fixture stands in as that
        // owner and just notes the request.
        QObject::connect(session.get(), &NotePanelSession::resetSizeRequested,
                         [this] { calls.append(u"resetSize"_s); });
        QObject::connect(session.get(), &NotePanelSession::chooseFolderRequested,
                         [this] { calls.append(u"chooseFolder"_s); });
        // Exactly what the application hands the panel window, with the parts it loads on first use.
        PartLoader::setDefaultFolders(QStringList{QStringLiteral(QUILLANE_PART_DIR)});
        // The two functions are the hooks behind the settings items. They open the shared settings
        // window, which is why observe() and settle() look at that window too.
        const NotePanelFactory factory = NotePanelContent::factory(&SettingsWindowController::showNotePanelSettings,
                                                                   &SettingsWindowController::showAssistantSettings);
        // The cast gives null if the factory makes another type. The fixture takes ownership of
        // the result.
        content.reset(qobject_cast<NotePanelContent *>(factory(std::nullopt, *session)));
        content->resize(600, 720);
        content->show();
        content->activateWindow();
        // An EXPECT, because googletest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(content.get()));
    }

    ~NotePanelContentWiringTest() override
    {
        // The settings window is shared and outlives the fixture, so it is hidden for the next
        // test.
        SettingsWindowController::shared().window()->hide();
        // The content goes first, while the session and the list of calls still exist. Left to
        // member order, calls would be destroyed before it.
        content.reset();
    }

    NoteCreationPanel &panel() const { return content->panel(); }
    NoteCreationPanelView &view() const { return content->view(); }

    Observable observe() const
    {
        Observable seen;
        seen.body = panel().bodyText();
        seen.bold = view().isBoldAtCaret();
        seen.italic = view().isItalicAtCaret();
        seen.guideShown = view().isFormattingPopoverShown();
        seen.calendarShown = view().isCalendarPopoverShown();
        seen.bodyFocused = panel().isBodyFocused();
        seen.saveFolder = panel().session().context().saveURL;
        seen.callbacks = calls;
        QWidget *settings = SettingsWindowController::shared().window();
        seen.settingsShown = settings->isVisible();
        seen.settingsSection = SettingsWindowController::shared().navigation().selectedSection();
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != settings && window != content.get())
                seen.windows.insert(window);
        // The dictation button may be absent. Its tooltip, style sheet and text are joined, so a
        // change in one of them shows up.
        if (QToolButton *dictate = view().dictationButton())
            seen.dictationLook = dictate->toolTip() + dictate->styleSheet() + dictate->text();
        return seen;
    }

    // Puts away whatever the last action opened, so the next one starts from a quiet panel.
    void settle()
    {
        // Popups can be stacked, and closing one makes the next the active one, so this repeats
        // until none is left.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != content.get())
                window->close();
        SettingsWindowController::shared().window()->hide();
        // Starting from the general section makes an item that opens the note panel section
        // visible as a change of section as well as of window.
        SettingsWindowController::shared().navigation().setSelectedSection(SettingsSection::general);
        if (view().isFormattingPopoverShown())
            view().setFormattingPopoverShown(false);
        // Focus is moved out of the body, so an action whose effect is to put the caret there can
        // be noticed.
        panel().setFocusedField(NoteCreationPanel::FocusField::description);
        panel().setBodyFocused(false);
        // Pending close and focus events are handled now. Otherwise they could land after the next
        // snapshot and pass for the action's effect.
        QCoreApplication::processEvents();
    }

    // True once what the user sees differs from `before`; the dictation starts after a short delay
    // and reports through the event loop, so this waits a bounded time.
    bool changedFrom(const Observable &before)
    {
        return testsupport::waitUntil([&] { return !(observe() == before); }, 3000);
    }

    // Members are built in this order: the draft store needs the folder, and the session needs the
    // store.
    testsupport::TempDir dir;
    QString matter;
    DraftStore drafts{dir.filePath(u"drafts.json"_s)};
    std::unique_ptr<NotePanelSession> session;
    std::unique_ptr<NotePanelContent> content;
    QStringList calls;
};

TEST_F(NotePanelContentWiringTest, EveryMenuItemAndToolbarButtonDoesSomething)
{
    QStringList tried;
    QStringList silent;
    for (QToolButton *button : view().findChildren<QToolButton *>()) {
        // isVisibleTo() asks whether the button itself is hidden within the view, and hidden or
        // disabled buttons are left out because a user could not press them.
        if (!button->isVisibleTo(&view()) || !button->isEnabled())
            continue;
        const QString name = button->accessibleName().isEmpty() ? button->toolTip() : button->accessibleName();
        if (QMenu *menu = button->menu()) {
            // The menus are rebuilt each time they open, and an item may change what they list: each
            // item is found again by its title.
            emit menu->aboutToShow();
            // Titles are kept instead of action pointers, which a rebuild of the menu could leave
            // dangling.
            QStringList titles;
            for (QAction *action : menu->actions())
                titles.append(action->text());
            for (const QString &title : titles) {
                settle();
                emit menu->aboutToShow();
                QAction *action = nullptr;
                for (QAction *listed : menu->actions())
                    if (listed->text() == title)
                        action = listed;
                // Separators and disabled lines say something; a checked item is the current choice.
                if (!action || action->isSeparator() || !action->isEnabled() || action->isChecked())
                    continue;
                const QString label = name + u" ▸ "_s + action->text();
                tried.append(label);
                // The snapshot is taken after the menu has been refilled, so that the refilling
                // cannot count as a change.
                const Observable before = observe();
                action->trigger();
                // A silent item is collected and the loop goes on, so one run reports the whole
                // list of them.
                if (!changedFrom(before))
                    silent.append(label);
            }
            continue;
        }
        settle();
        tried.append(name);
        // Buttons without a menu are clicked directly, under the same rule: settle, snapshot, act,
        // compare.
        const Observable before = observe();
        button->click();
        if (!changedFrom(before))
            silent.append(name);
    }
    EXPECT_TRUE(silent.isEmpty()) << "did nothing: " << silent.join(u", "_s).toStdString();

    // The ones that were silent before their hook was set, among all the others.
    for (const QString &expected :
         {u"Insert ▸ Edit Snippets…"_s, u"The assistant ▸ Open Note Panel Settings…"_s, u"Insert ▸ Signature"_s,
          u"Insert ▸ Current Time"_s, u"Change destination folder ▸ Other…"_s, u"Bold"_s, u"Formatting guide"_s})
        EXPECT_TRUE(tried.contains(expected))
            << expected.toStdString() << " not offered; offered: " << tried.join(u", "_s).toStdString();
}

TEST_F(NotePanelContentWiringTest, BothSettingsItemsOpenTheNotePanelPane)
{
    for (QToolButton *button : {testsupport::childNamed<QToolButton>(view(), u"Insert"_s), view().assistantButton()}) {
        ASSERT_NE(button, nullptr);
        settle();
        QMenu *menu = button->menu();
        // The menu fills itself on this signal, so without it there might be no items to search.
        emit menu->aboutToShow();
        QAction *settings = nullptr;
        // One condition serves both menus: Insert offers "Edit Snippets…", while the assistant's
        // item ends in "Settings…".
        for (QAction *action : menu->actions())
            if (action->text().endsWith(u"Settings…"_s) || action->text() == u"Edit Snippets…"_s)
                settings = action;
        ASSERT_NE(settings, nullptr) << button->accessibleName().toStdString();
        settings->trigger();
        EXPECT_TRUE(SettingsWindowController::shared().window()->isVisible());
        // settle() had selected the general section, so finding the note panel section here shows
        // that the item chose it.
        EXPECT_EQ(SettingsWindowController::shared().navigation().selectedSection(), SettingsSection::notePanel);
    }
}

} // namespace
