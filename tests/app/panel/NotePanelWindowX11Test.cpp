// The note panel and the toast on a real X display with a window manager: who gets the
// keyboard, where the windows land, what a screen reader is told, and how they look (the
// screenshots go to QUILLANE_SCREENSHOT_DIR when it is set).

#include "app/panel/NoteCreationWindowController.h"
#include "app/panel/NotePanelContent.h"
#include "app/panel/NotePanelSession.h"
#include "app/panel/NotePanelWindow.h"
#include "app/panel/QtPanelDialogs.h"
#include "app/panel/RunningSaves.h"
#include "app/panel/SaveToast.h"
#include "app/panel/WindowDragArea.h"
#include "app/settings/AppSettings.h"
#include "app/storage/DraftStore.h"
#include "app/toast/NotificationView.h"
#include "app/toast/NotificationWindowController.h"
#include "app/widgets/FieldChrome.h"
#include "app/widgets/StatusLabel.h"
#include "platform/core/TimerFactory.h"
#include "platform/desktop/AccessibilitySettings.h"
#include "platform/desktop/Workspace.h"
#include "platform/desktop/X11Connection.h"
#include "tests/app/panel/PanelFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/fakes/FakeAccessibilitySettings.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

class NullWorkspace final : public Workspace
{
public:
    bool open(const QUrl &) override { return true; }
    void reveal(const QUrl &) override {}
};

QList<std::pair<QAccessible::Event, QString>> g_events;
void recordAccessibilityEvent(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    g_events.append({event->type(), iface ? iface->text(QAccessible::Name) : QString()});
}

// Something that looks like a note panel, to see the frame around real fields.
QWidget *placeholderPanel(NotePanelSession &session)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(14, 8, 14, 14);
    auto *drag = new WindowDragArea;
    drag->setFixedHeight(24);
    auto *title = new QLabel(
        QStringLiteral("<b>Telephone Attendance</b> \u2014 %1").arg(session.context().displayName()), drag);
    title->move(4, 4);
    layout->addWidget(drag);
    auto *description = new QLineEdit;
    description->setPlaceholderText(QStringLiteral("Description"));
    description->setFrame(false);
    layout->addWidget(new FieldChrome(description, 8));
    auto *invalid = new QLineEdit(QStringLiteral("1h 70x"));
    invalid->setFrame(false);
    auto *invalidChrome = new FieldChrome(invalid, 8);
    invalidChrome->setInvalid(true);
    layout->addWidget(invalidChrome);
    layout->addWidget(new StatusLabel(QStringLiteral("Fix the duration first"), StatusLabel::Kind::warning));
    layout->addStretch(1);
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(new QPushButton(QStringLiteral("Cancel")));
    footer->addWidget(new QPushButton(QStringLiteral("Save")));
    layout->addLayout(footer);
    return content;
}

class NotePanelWindowX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(X11Connection::instance(), nullptr);
        ASSERT_TRUE(x11test::waitForWindowManager());
        accessibility.setReduceMotion(true); // no fades to wait for
        NotificationWindowController::Environment env;
        env.timers = &timers;
        env.accessibility = &accessibility;
        toasts = std::make_unique<NotificationWindowController>(env);
        matter = dir.mkdir(QStringLiteral("013456 - SMITH John - Estate of"));
    }

    // With a stand-in for the panel's content unless given the content to make.
    std::unique_ptr<NoteCreationWindowController> openPanel(NotePanelFactory content = {}, bool fakeSaver = true)
    {
        NoteCreationWindowController::Services services;
        services.panelFactory = content ? std::move(content)
                                        : [](const std::optional<RecentNote> &, NotePanelSession &session) {
                                              return placeholderPanel(session);
                                          };
        services.settings = &settings;
        services.draftStore = &drafts;
        services.saver = fakeSaver ? &saver : nullptr;
        services.dialogs = &dialogs;
        services.toasts = toasts.get();
        services.pointerPosition = [] { return QPoint(500, 200); };
        auto controller = std::make_unique<NoteCreationWindowController>(services);
        const MatterContext context(QUrl::fromLocalFile(matter), QUrl::fromLocalFile(matter), QStringLiteral("013456"),
                                    QStringLiteral("SMITH John"), QStringLiteral("Estate of"));
        controller->show(context, std::nullopt, NotePanelPrefill{}, {});
        return controller;
    }

    // The panel as the application opens it: its real content, saving with the real saver into
    // the matter folder.
    std::unique_ptr<NoteCreationWindowController> openNotePanel()
    {
        AppSettings::shared().setGrantedMattersFolderPath(dir.path());
        return openPanel(
            NotePanelContent::factory(NoteCreationPanel::Services(), NoteCreationPanelView::defaultControls()), false);
    }

    QStringList savedNotes() const { return QDir(matter).entryList({QStringLiteral("*.pdf")}, QDir::Files); }

    static bool pointerTo(const QPoint &at)
    {
        return x11test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    }
    static bool xdotool(const QString &command, const QString &argument)
    {
        return x11test::xdotool({command, argument});
    }

    static void screenshot(const QString &name, const QRect &area)
    {
        const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
        QCoreApplication::processEvents();
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                          area.height());
        EXPECT_FALSE(shot.isNull());
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            shot.save(QDir(folder).filePath(name));
        }
    }

    testsupport::TempDir dir;
    QString matter;
    FakePreferenceStore defaults;
    AppSettings settings{defaults, nullptr};
    DraftStore drafts{dir.filePath(QStringLiteral("drafts.json"))};
    FakeNoteSaver saver;
    FakePanelDialogs dialogs;
    FakeClock clock;
    FakeTimerFactory timers{clock};
    FakeAccessibilitySettings accessibility;
    std::unique_ptr<NotificationWindowController> toasts;
};

TEST_F(NotePanelWindowX11Test, thePanelTakesTheKeyboardAndTheToastDoesNot)
{
    auto controller = openPanel();
    NotePanelWindow *panel = controller->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel))
        << panel->isVisible() << " " << panel->geometry().x() << "," << panel->geometry().y() << " "
        << panel->size().width() << "x" << panel->size().height() << " "
        << (panel->windowHandle() ? panel->windowHandle()->isExposed() : -1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == panel; }));
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(visible.contains(panel->frameGeometry()));
    screenshot(QStringLiteral("panel.png"), panel->frameGeometry().adjusted(-20, -20, 20, 20));

    g_events.clear();
    // Qt's bridge turns on once the accessibility bus runs (as it does beside a screen reader);
    // starting it is what a desktop session does at login.
    QDBusMessage start = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    ASSERT_EQ(QDBusConnection::sessionBus().call(start, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(testsupport::waitUntil([] { return QAccessible::isActive(); }, 10000));
    QAccessible::installUpdateHandler(recordAccessibilityEvent);
    SaveToast::show(
        *toasts, *std::make_unique<NullWorkspace>(),
        SaveResult(QUrl::fromLocalFile(QStringLiteral("/m/2026-01-08 03 Telephone Attendance - Call with agent.pdf"))),
        SaveFeedback{std::nullopt, panel->frameGeometry()});
    QAccessible::installUpdateHandler(nullptr);
    QWidget *toast = toasts->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toast));
    // The toast sits on the panel's top edge and leaves the keyboard where it was.
    EXPECT_EQ(toast->x() + toast->width(), panel->frameGeometry().right() + 1);
    EXPECT_EQ(toast->y() + toast->height() + 8, panel->frameGeometry().top());
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), panel);
    screenshot(QStringLiteral("toast-success.png"),
               toast->frameGeometry().united(panel->frameGeometry()).adjusted(-20, -20, 20, 20));

    const auto alert = std::find_if(g_events.cbegin(), g_events.cend(),
                                    [](const auto &e) { return e.first == QAccessible::Alert; });
    ASSERT_NE(alert, g_events.cend());
    EXPECT_EQ(alert->second, QStringLiteral("Saved 2026-01-08 03 Telepho\u2026- Call with agent.pdf"));
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(toasts->view());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->role(), QAccessible::AlertMessage);

    g_events.clear();
    QAccessible::installUpdateHandler(recordAccessibilityEvent);
    SaveToast::show(*toasts, *std::make_unique<NullWorkspace>(), SaveResult(SaveError::folderUnreadable()),
                    SaveFeedback{std::nullopt, panel->frameGeometry()});
    QAccessible::installUpdateHandler(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toast));
    const auto failure = std::find_if(g_events.cbegin(), g_events.cend(),
                                      [](const auto &e) { return e.first == QAccessible::Alert; });
    ASSERT_NE(failure, g_events.cend());
    EXPECT_EQ(failure->second, SaveError::folderUnreadable().errorDescription() + QLatin1Char(' ')
                                   + SaveError::folderUnreadable().recoverySuggestion());
    QAccessibleInterface *close = QAccessible::queryAccessibleInterface(toasts->view()->closeButton());
    EXPECT_EQ(close->text(QAccessible::Name), QStringLiteral("Dismiss notification"));
    EXPECT_EQ(QApplication::activeWindow(), panel);
    screenshot(QStringLiteral("toast-failure.png"),
               toast->frameGeometry().united(panel->frameGeometry()).adjusted(-20, -20, 20, 20));

    // The recovery alert comes up over the panel, not behind a window that stays on top.
    std::optional<SaveFailureAlert::Button> answer;
    QtPanelDialogs::shared().showAlert(panel, *SaveFailureAlert::forError(SaveError::permissionDenied(), true, true),
                                       [&](SaveFailureAlert::Button b) { answer = b; });
    auto *box = panel->findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    ASSERT_TRUE(testsupport::waitUntil([&] { return x11test::isStackedAbove(box, panel); }));
    // Titled with the application's name, as the window manager shows it.
    X11Connection *x11 = X11Connection::instance();
    EXPECT_EQ(x11->property(xcb_window_t(box->winId()), x11->atom("_NET_WM_NAME"), x11->atom("UTF8_STRING")),
              QByteArray("Quillane"));
    screenshot(QStringLiteral("alert.png"),
               box->frameGeometry().united(panel->frameGeometry()).adjusted(-20, -20, 20, 20));
    const QList<QAbstractButton *> buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(box->text(), SaveError::permissionDenied().errorDescription());
    for (QAbstractButton *button : buttons) {
        if (button->text() == QStringLiteral("Save to Another Folder\u2026"))
            button->click();
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, SaveFailureAlert::Button::saveElsewhere);

    // Without an anchor the toast goes near the top of the screen.
    toasts->show(QStringLiteral("Finish or cancel the open note first."), std::nullopt, false, {}, std::nullopt);
    EXPECT_EQ(toast->x(), visible.x() + visible.width() / 2 - 170);
    controller->requestClose();
}

// The body and a value field of the real panel under the mouse wheel: the body scrolls without
// being clicked first, and the output format, which doesn't have the focus, keeps its value.
TEST_F(NotePanelWindowX11Test, theWheelScrollsTheBodyAndLeavesTheFormatAlone)
{
    auto controller = openPanel(
        NotePanelContent::factory(NoteCreationPanel::Services(), NoteCreationPanelView::defaultControls()));
    NotePanelWindow *panel = controller->window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel, 5000));
    auto *content = qobject_cast<NotePanelContent *>(controller->panelContent());
    ASSERT_NE(content, nullptr);
    auto *body = qobject_cast<QTextEdit *>(content->view().bodyTextView());
    ASSERT_NE(body, nullptr);
    QStringList lines;
    for (int line = 1; line <= 120; ++line)
        lines.append(QStringLiteral("Line %1: rang Jane about the estate accounts.").arg(line));
    body->setPlainText(lines.join(u'\n'));
    body->moveCursor(QTextCursor::Start);
    QScrollBar *bar = body->verticalScrollBar();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(0);
    auto *format = testsupport::childNamed<QComboBox>(*content, QStringLiteral("Output format"));
    ASSERT_NE(format, nullptr);
    const int chosen = format->currentIndex();

    // The panel grows to the text for a moment; each turn points at the body where it is then.
    const auto wheelOverBody = [&] {
        return pointerTo(body->viewport()->mapToGlobal(body->viewport()->rect().center()))
               && xdotool(QStringLiteral("click"), QStringLiteral("5"));
    };
    for (int turn = 0; turn < 5 && bar->value() == 0; ++turn) {
        ASSERT_TRUE(wheelOverBody());
        testsupport::waitUntil([&] { return bar->value() > 0; }, 1000);
    }
    EXPECT_GT(bar->value(), 0);

    ASSERT_FALSE(format->hasFocus());
    ASSERT_TRUE(pointerTo(format->mapToGlobal(format->rect().center())));
    ASSERT_TRUE(x11test::xdotool(
        {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("5")}));
    // The wheel after it reaches the body: by then the one over the format was delivered.
    const int scrolled = bar->value();
    ASSERT_TRUE(wheelOverBody());
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar->value() > scrolled; }));
    EXPECT_EQ(format->currentIndex(), chosen);
    panel->closeWithoutAsking();
}

// Where a press on the panel takes no control: the footer's empty stretch between the output
// format and Cancel.
QPoint footerBackground(const NotePanelContent &content)
{
    auto *format = testsupport::childNamed<QComboBox>(content, QStringLiteral("Output format"));
    auto *cancel = testsupport::childNamed<QPushButton>(content, QStringLiteral("Cancel"));
    if (!format || !cancel)
        return {};
    const QPoint left = format->mapToGlobal(QPoint(format->width(), 0));
    const QPoint right = cancel->mapToGlobal(QPoint(0, cancel->height() / 2));
    return QPoint((left.x() + right.x()) / 2, right.y());
}

// A click on the panel's background is only a click: the panel stays where it was, and the keys
// typed while the button is down and after it reach the body, so Ctrl+Return saves the note. (A
// window manager asked to move a window takes the keyboard until the button comes up, or, asked
// after the button came up, until the next click.) Dragging the background past the drag distance
// moves the panel with the pointer, and the keys reach it afterwards.
TEST_F(NotePanelWindowX11Test, theBackgroundMovesThePanelOnlyWhenDragged)
{
    struct Case
    {
        const char *name;
        bool pressSeenFirst; // the panel hears of the press before the button comes up
        QPoint drag;         // how far the pointer travels with the button held
    };
    const Case cases[] = {
        {"a click", true, QPoint()},
        {"a synthetic click", false, QPoint()},
        {"a drag", true, QPoint(-150, -100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(matter).removeRecursively();
        QDir().mkpath(matter);
        auto controller = openNotePanel();
        NotePanelWindow *panel = controller->window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel, 5000));
        auto *content = qobject_cast<NotePanelContent *>(controller->panelContent());
        ASSERT_NE(content, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return content->view().bodyTextView()->hasFocus(); }));
        // The panel grows to the height its content asks for as it appears, and the footer goes
        // down with it: a point taken before it stops would be over the body by the time of the
        // press, and a drag there selects text instead. The body has the keyboard from the start,
        // so its focus says nothing about the growth.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !controller->isProgrammaticResize(); }));
        const QPoint press = footerBackground(*content);
        auto *cancel = testsupport::childNamed<QPushButton>(*content, QStringLiteral("Cancel"));
        ASSERT_NE(cancel, nullptr);
        ASSERT_EQ(panel->childAt(panel->mapFromGlobal(press)), cancel->parentWidget());
        const QPoint start = panel->frameGeometry().topLeft();
        QString typed;
        const auto type = [&](const QString &text) {
            typed += text;
            return x11test::xdotool({QStringLiteral("type"), text})
                   && testsupport::waitUntil([&] { return content->panel().bodyText() == typed; });
        };

        ASSERT_TRUE(pointerTo(press));
        if (!c.pressSeenFirst) {
            ASSERT_TRUE(xdotool(QStringLiteral("click"), QStringLiteral("1")));
        } else {
            ASSERT_TRUE(xdotool(QStringLiteral("mousedown"), QStringLiteral("1")));
            ASSERT_TRUE(testsupport::waitUntil([] { return QGuiApplication::mouseButtons() & Qt::LeftButton; }));
            if (c.drag.isNull()) {
                EXPECT_TRUE(type(QStringLiteral("Rang "))) << qPrintable(content->panel().bodyText());
            } else {
                // Nothing happens below the drag distance; past it the panel follows the pointer.
                // Each step waits for the panel: the motions are read on this thread.
                ASSERT_TRUE(pointerTo(press - QPoint(2, 1)));
                EXPECT_TRUE(type(QStringLiteral("Rang ")));
                EXPECT_EQ(panel->frameGeometry().topLeft(), start);
                for (const QPoint &at : {c.drag / 2, c.drag}) {
                    ASSERT_TRUE(pointerTo(press + at));
                    EXPECT_TRUE(testsupport::waitUntil([&] { return panel->frameGeometry().topLeft() == start + at; }))
                        << panel->frameGeometry().x() << "," << panel->frameGeometry().y();
                }
            }
            ASSERT_TRUE(xdotool(QStringLiteral("mouseup"), QStringLiteral("1")));
        }
        // The pointer goes on without the button: a panel still being moved would follow it.
        ASSERT_TRUE(pointerTo(press + c.drag + QPoint(120, -80)));
        EXPECT_TRUE(type(QStringLiteral("Jane."))) << qPrintable(content->panel().bodyText());
        const QPoint dropped = panel->frameGeometry().topLeft();
        if (c.drag.isNull()) {
            EXPECT_EQ(dropped, start);
        } else {
            EXPECT_EQ(dropped, start + c.drag);
        }
        ASSERT_TRUE(xdotool(QStringLiteral("key"), QStringLiteral("ctrl+Return")));
        EXPECT_TRUE(testsupport::waitUntil([&] { return !savedNotes().isEmpty(); }, 10000));
        EXPECT_EQ(panel->frameGeometry().topLeft(), dropped);
        // The save goes on after its files stand (its record, its draft settled): the next case's
        // panel for the same folder would otherwise be opened on this one's draft.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !panel->isVisible(); }, 10000));
        if (panel->isVisible())
            panel->closeWithoutAsking();
    }
}

bool isViewable(xcb_window_t window)
{
    X11Connection *x11 = X11Connection::instance();
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(x11->connection(), xcb_get_window_attributes(x11->connection(), window),
                                        nullptr),
        &std::free);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Switching to another workspace leaves the panel and its toast where the user is; a window that
// isn't asked onto every workspace stays behind, which shows that the switch has happened.
TEST_F(NotePanelWindowX11Test, thePanelAndTheToastFollowToEveryWorkspace)
{
    X11Connection *x11 = X11Connection::instance();
    const auto currentDesktop = [x11]() -> std::optional<quint32> {
        const auto value = x11->property(x11->root(), x11->atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
        if (!value || value->size() < 4)
            return std::nullopt;
        return *reinterpret_cast<const quint32 *>(value->constData());
    };
    ASSERT_TRUE(x11test::xdotool({QStringLiteral("set_desktop"), QStringLiteral("0")}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return currentDesktop() == 0u; }));

    QWidget left;
    left.resize(120, 80);
    left.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&left));
    auto controller = openPanel();
    NotePanelWindow *panel = controller->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    toasts->show(QStringLiteral("Saved"), std::nullopt, true, {}, panel->frameGeometry());
    QWidget *toast = toasts->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toast));

    ASSERT_TRUE(x11test::xdotool({QStringLiteral("set_desktop"), QStringLiteral("1")}));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return currentDesktop() == 1u && !isViewable(xcb_window_t(left.winId())); }));
    EXPECT_TRUE(isViewable(xcb_window_t(panel->winId())));
    EXPECT_TRUE(isViewable(xcb_window_t(toast->winId())));
    const auto desktop = x11->property(xcb_window_t(panel->winId()), x11->atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    ASSERT_TRUE(desktop && desktop->size() == 4);
    EXPECT_EQ(*reinterpret_cast<const quint32 *>(desktop->constData()), 0xFFFFFFFFu);

    // Hidden and, once the window manager has let it go, shown again (a second note): it is still
    // asked onto every workspace.
    const auto panelId = xcb_window_t(panel->winId());
    panel->hide();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const auto clients = x11->property(x11->root(), x11->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        return clients
               && !QByteArrayView(*clients).contains(QByteArrayView(reinterpret_cast<const char *>(&panelId), 4));
    }));
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    QWidget secondLeft;
    secondLeft.resize(120, 80);
    secondLeft.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&secondLeft));
    ASSERT_TRUE(x11test::xdotool({QStringLiteral("set_desktop"), QStringLiteral("2")}));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return currentDesktop() == 2u && !isViewable(xcb_window_t(secondLeft.winId())); }));
    EXPECT_TRUE(isViewable(xcb_window_t(panel->winId())));
    screenshot(QStringLiteral("panel-other-workspace.png"),
               toast->frameGeometry().united(panel->frameGeometry()).adjusted(-20, -20, 20, 20));

    ASSERT_TRUE(x11test::xdotool({QStringLiteral("set_desktop"), QStringLiteral("0")}));
    controller->requestClose();
}

} // namespace
