// The folder picker on a real X display with a real matters folder, typed into by xdotool. The
// screenshots go to QUILLANE_SCREENSHOT_DIR when it is set.

#include "app/shell/FolderPickerWindowController.h"
#include "app/storage/RecentMatterFolders.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace quillane;
using x11test::xdotool;

namespace {

using FolderPickerX11Test = x11test::X11Test;

// The picker as the application makes it: the real listing, worker threads and timers. The recent
// folders are remembered newest first; the folder chooser only counts the times it is asked.
struct Picker
{
    explicit Picker(const QString &mattersFolder, const QStringList &recent = {},
                    const std::optional<QUrl> &suggested = std::nullopt)
        : controller(FolderPickerModel::Environment::standard([mattersFolder] { return mattersFolder; },
                                                              [] { return ParsingPattern::PatternType::legal; },
                                                              defaults),
                     [this](QWidget *, const QString &, const QUrl &) {
                         ++choosersOpened;
                         return std::optional<QUrl>();
                     })
    {
        for (auto folder = recent.crbegin(); folder != recent.crend(); ++folder)
            RecentMatterFolders::remember(QUrl::fromLocalFile(*folder), defaults);
        controller.show(suggested, [this](std::optional<QUrl> folder) { received = folder; });
    }

    // The rows of the middle of the picker as they stand on screen, top to bottom.
    QList<QPushButton *> rows() const
    {
        QList<QPushButton *> found;
        FolderPickerView *view = controller.view();
        for (QPushButton *button : view->findChildren<QPushButton *>())
            if (button != view->cancelButton() && button != view->chooseButton() && button->isVisible())
                found.append(button);
        std::sort(found.begin(), found.end(), [view](QPushButton *a, QPushButton *b) {
            return a->mapTo(view, QPoint()).y() < b->mapTo(view, QPoint()).y();
        });
        return found;
    }

    FakePreferenceStore defaults;
    int choosersOpened = 0;
    FolderPickerWindowController controller;
    std::optional<std::optional<QUrl>> received;
};

QString folderName(const std::optional<std::optional<QUrl>> &received)
{
    if (!received)
        return QStringLiteral("(nothing yet)");
    if (!*received)
        return QStringLiteral("(cancelled)");
    return QFileInfo(received->value().toLocalFile()).fileName();
}

// What a screen reader is told has the keyboard: the accessible names of the focus events.
QStringList g_spokenFocus;
void recordFocus(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::Focus)
        return;
    QAccessibleInterface *iface = event->accessibleInterface();
    g_spokenFocus.append(iface ? iface->text(QAccessible::Name) : QString());
}

// Qt's accessibility turns on once the accessibility bus runs, as a desktop session starts it at
// login.
bool startAccessibility()
{
    QDBusMessage start = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    return QDBusConnection::sessionBus().call(start, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage
           && testsupport::waitUntil([] { return QAccessible::isActive(); }, 10000);
}

// What the widget with the keyboard is, for a failure's message.
std::string focusName()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return "nothing";
    if (auto *button = qobject_cast<QPushButton *>(focus); button && button->accessibleName().isEmpty())
        return button->text().toStdString();
    return focus->accessibleName().toStdString();
}

// Presses the keys one after another, each once the one before has been handled.
bool press(const QStringList &keys)
{
    for (const QString &key : keys) {
        if (!xdotool({QStringLiteral("key"), key}))
            return false;
        QCoreApplication::processEvents();
    }
    return true;
}

void screenshot(const QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents();
    const QRect area = window.frameGeometry().adjusted(-10, -10, 10, 10);
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QDir(folder).filePath(name));
}

// Letters and Return in one burst: all of them reach the picker before its list's delay has passed.
TEST_F(FolderPickerX11Test, ReturnRightAfterTheLastLetterTakesThatQuerysMatter)
{
    testsupport::TempDir matters;
    matters.mkdir(QStringLiteral("013456 - SMITH John - Estate of"));
    matters.mkdir(QStringLiteral("020001 - ACME Pty Ltd - Lease"));
    matters.mkdir(QStringLiteral("020002 - JONES Ann - Conveyance"));
    for (const char *earlier : {"", "smith"}) {
        Picker picker(matters.path());
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker.controller.window())) << earlier;
        QLineEdit *field = picker.controller.view()->searchField();
        ASSERT_TRUE(testsupport::waitUntil([&] { return field->hasFocus(); }));
        if (*earlier) {
            ASSERT_TRUE(xdotool({"type", "--delay", "20", QString::fromUtf8(earlier)}));
            ASSERT_TRUE(testsupport::waitUntil([&] { return picker.controller.model()->results().size() == 1; }));
            ASSERT_TRUE(xdotool({"key", "ctrl+a"}));
        }
        // xdotool holds the application up until it ends: the letters and Return arrive together.
        ASSERT_TRUE(xdotool({"type", "--delay", "10", "acme"}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        EXPECT_TRUE(testsupport::waitUntil([&] { return picker.received.has_value(); })) << earlier;
        EXPECT_EQ(folderName(picker.received).toStdString(), "020001 - ACME Pty Ltd - Lease")
            << "earlier query: " << earlier;
    }
}

// A Return whose results are still on their way holds what is typed after it; when they come with
// nothing to take, the keys held go on into the field, in order.
TEST_F(FolderPickerX11Test, KeysTypedAfterAReturnThatFindsNothingGoOnIntoTheField)
{
    testsupport::TempDir matters;
    matters.mkdir(QStringLiteral("013456 - SMITH John - Estate of"));
    Picker picker(matters.path());
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.controller.window()));
    QLineEdit *field = picker.controller.view()->searchField();
    ASSERT_TRUE(testsupport::waitUntil([&] { return field->hasFocus(); }));
    // xdotool holds the application up until it ends: the Return finds no results yet.
    ASSERT_TRUE(xdotool({"type", "--delay", "10", "999"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "10", "12 smith"}));
    EXPECT_TRUE(testsupport::waitUntil([&] { return field->text() == QStringLiteral("99912 smith"); }))
        << field->text().toStdString();
    EXPECT_FALSE(picker.received.has_value());
    EXPECT_TRUE(picker.controller.isVisible());
}

// The message for a matters folder that is offline shows as soon as the picker opens, whole, and
// stays whole once the user has typed.
TEST_F(FolderPickerX11Test, AnOfflineMattersFolderIsSaidWholeFromTheStart)
{
    testsupport::TempDir home;
    Picker picker(home.filePath(QStringLiteral("Chambers share on the office server/Clients and Matters")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.controller.window()));
    const auto expectWholeMessage = [&](const char *when) {
        QLabel *label = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            for (QLabel *candidate : picker.controller.view()->findChildren<QLabel *>())
                if (candidate->isVisible()
                    && candidate->text().startsWith(QStringLiteral("Quillane can't reach your matters folder")))
                    label = candidate;
            return label != nullptr;
        })) << "no message "
            << when;
        if (!label)
            return;
        QCoreApplication::processEvents();
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << when;
        EXPECT_TRUE(testsupport::wholeInWindow(*label)) << when;
    };
    expectWholeMessage("on opening");
    screenshot(*picker.controller.window(), QStringLiteral("folder-picker-unreachable.png"));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "smith"}));
    QTest::qWait(FolderPickerModel::searchDelayMs * 2);
    expectWholeMessage("after typing");
    screenshot(*picker.controller.window(), QStringLiteral("folder-picker-unreachable-search.png"));
}

// Many matches fill the list to its full height, in a window that holds all of it.
TEST_F(FolderPickerX11Test, ManyResultsFillTheListToItsFullHeight)
{
    testsupport::TempDir matters;
    for (int i = 0; i < 12; ++i)
        matters.mkdir(QStringLiteral("%1 - SMITH %2 - Estate of").arg(100000 + i).arg(i));
    Picker picker(matters.path());
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.controller.window()));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "smith"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker.controller.view()->findChild<QScrollArea *>(); }));
    QCoreApplication::processEvents();
    auto *list = picker.controller.view()->findChild<QScrollArea *>();
    EXPECT_EQ(list->height(), 220);
    EXPECT_TRUE(testsupport::wholeInWindow(*list));
    screenshot(*picker.controller.window(), QStringLiteral("folder-picker-results.png"));
}

// Return and Enter press the button that has the keyboard, as Space does; Tab reaches both buttons
// from the search field.
TEST_F(FolderPickerX11Test, ReturnAndEnterPressTheFocusedButton)
{
    testsupport::TempDir matters;
    struct Case
    {
        const char *keys;
        bool cancelled;
        int choosersOpened;
    };
    const Case cases[] = {
        {"Tab Return", true, 0},
        {"Tab KP_Enter", true, 0},
        {"Tab Tab Return", false, 1},
        {"Tab Tab KP_Enter", false, 1},
    };
    for (const Case &c : cases) {
        Picker picker(matters.path());
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker.controller.window())) << c.keys;
        ASSERT_TRUE(testsupport::waitUntil([&] { return picker.controller.view()->searchField()->hasFocus(); }));
        ASSERT_TRUE(press(QString::fromLatin1(c.keys).split(u' ')));
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return picker.received.has_value() == c.cancelled && picker.choosersOpened == c.choosersOpened; },
            2000))
            << c.keys;
        EXPECT_EQ(folderName(picker.received).toStdString(), c.cancelled ? "(cancelled)" : "(nothing yet)") << c.keys;
        EXPECT_EQ(picker.choosersOpened, c.choosersOpened) << c.keys;
    }
}

// Down from the search field goes into the list it shows, the recent folders (after the file
// manager's folder, when there is one) or the results; Up and Down walk it, Up from its first row
// goes back to the field, Return opens the row that has the keyboard and Escape cancels. A screen
// reader is told each row as it gets the keyboard, by its spoken label.
TEST_F(FolderPickerX11Test, ArrowsWalkTheListShownAndReturnOpensTheRowReached)
{
    testsupport::TempDir matters;
    const QString smith = matters.mkdir(QStringLiteral("013456 - SMITH John - Estate of"));
    const QString smithLease = matters.mkdir(QStringLiteral("013457 - SMITH Mary - Lease"));
    const QString acme = matters.mkdir(QStringLiteral("020001 - ACME Pty Ltd - Lease"));
    const QString jones = matters.mkdir(QStringLiteral("020002 - JONES Ann - Conveyance"));
    ASSERT_TRUE(startAccessibility());
    struct Case
    {
        const char *name;
        const char *query;
        bool fromFileManager;
        const char *keys;
        int rowsShown;
        std::optional<QString> opened; // nothing: cancelled
        QStringList spoken;            // what each row a key reached is called, before its own prefix
    };
    const QString recentPrefix = QStringLiteral("Recent folder: ");
    const QString resultPrefix = QStringLiteral("Matter: ");
    const Case cases[] = {
        {"recent: the second",
         "",
         false,
         "Down Down Return",
         3,
         acme,
         {recentPrefix + "013456 – SMITH John", recentPrefix + "020001 – ACME Pty Ltd"}},
        {"recent: down and up again", "", false, "Down Down Down Up Return", 3, acme, {}},
        {"recent: down stops at the last", "", false, "Down Down Down Down Return", 3, jones, {}},
        {"results: the second",
         "smith",
         false,
         "Down Down Return",
         2,
         smithLease,
         {resultPrefix + "013456 – SMITH John – Estate of", resultPrefix + "013457 – SMITH Mary – Lease"}},
        {"file manager's folder first",
         "",
         true,
         "Down Down Return",
         3,
         smith,
         {"Use folder from file manager: 020002 – JONES Ann", recentPrefix + "013456 – SMITH John"}},
        {"escape on a row", "", false, "Down Escape", 3, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        const auto suggested = c.fromFileManager ? std::optional<QUrl>(QUrl::fromLocalFile(jones)) : std::nullopt;
        Picker picker(matters.path(), {smith, acme, jones}, suggested);
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker.controller.window())) << c.name;
        QLineEdit *field = picker.controller.view()->searchField();
        ASSERT_TRUE(testsupport::waitUntil([&] { return field->hasFocus(); })) << c.name;
        if (*c.query) {
            ASSERT_TRUE(xdotool({"type", "--delay", "20", QString::fromUtf8(c.query)}));
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return picker.rows().size() == c.rowsShown; }))
            << c.name << ": " << picker.rows().size() << " rows";
        g_spokenFocus.clear();
        QAccessible::installUpdateHandler(recordFocus);
        const bool pressed = press(QString::fromLatin1(c.keys).split(u' '));
        QAccessible::installUpdateHandler(nullptr);
        ASSERT_TRUE(pressed) << c.name;
        ASSERT_TRUE(testsupport::waitUntil([&] { return picker.received.has_value(); }, 2000))
            << c.name << ": nothing opened; the keyboard is on " << focusName();
        EXPECT_EQ(folderName(picker.received).toStdString(),
                  c.opened ? QFileInfo(*c.opened).fileName().toStdString() : "(cancelled)")
            << c.name;
        if (!c.spoken.isEmpty()) {
            EXPECT_EQ(g_spokenFocus.mid(0, c.spoken.size()).join(u'|').toStdString(), c.spoken.join(u'|').toStdString())
                << c.name;
        }
    }
}

// Whether the row is drawn as a list's highlighted row, at its leading edge beside the icon.
bool drawnHighlighted(QPushButton *row)
{
    return row->grab().toImage().pixelColor(2, row->height() / 2) == QApplication::palette().color(QPalette::Highlight);
}

// The list is one stop of Tab between the search field and the buttons: the row the arrows left
// the keyboard on, the first one until then. Only the row with the keyboard is drawn highlighted.
TEST_F(FolderPickerX11Test, TabStopsAtTheListOnceBetweenTheFieldAndTheButtons)
{
    testsupport::TempDir matters;
    const QStringList recent{matters.mkdir(QStringLiteral("013456 - SMITH John - Estate of")),
                             matters.mkdir(QStringLiteral("020001 - ACME Pty Ltd - Lease")),
                             matters.mkdir(QStringLiteral("020002 - JONES Ann - Conveyance"))};
    struct Case
    {
        const char *keys;
        int row;     // the row with the keyboard after the keys, or
        bool cancel; // "Cancel"
        const char *screenshot = nullptr;
    };
    const Case cases[] = {
        {"Tab", 0, false},
        {"Tab Tab", -1, true},
        {"Tab Tab shift+Tab", 0, false},
        {"Down Down Tab shift+Tab", 1, false, "folder-picker-row-reached.png"},
        {"Down Down shift+Tab Tab", 1, false},
    };
    for (const Case &c : cases) {
        Picker picker(matters.path(), recent);
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker.controller.window())) << c.keys;
        ASSERT_TRUE(testsupport::waitUntil([&] { return picker.controller.view()->searchField()->hasFocus(); }));
        ASSERT_TRUE(testsupport::waitUntil([&] { return picker.rows().size() == 3; })) << c.keys;
        ASSERT_TRUE(press(QString::fromLatin1(c.keys).split(u' ')));
        QWidget *expected = c.cancel ? static_cast<QWidget *>(picker.controller.view()->cancelButton())
                                     : picker.rows().value(c.row);
        EXPECT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == expected; }, 2000))
            << c.keys << ": the keyboard is on " << focusName();
        EXPECT_FALSE(picker.received.has_value()) << c.keys;
        const QList<QPushButton *> rows = picker.rows();
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ(drawnHighlighted(rows[i]), i == c.row) << c.keys << ": row " << i;
        if (c.screenshot)
            screenshot(*picker.controller.window(), QString::fromLatin1(c.screenshot));
    }
}

// The ↩ beside a result says which one Return opens: the first while the search field has the
// keyboard, the row the arrows reached, none while a button has it.
TEST_F(FolderPickerX11Test, TheReturnMarkStandsOnTheResultReturnOpens)
{
    testsupport::TempDir matters;
    matters.mkdir(QStringLiteral("013456 - SMITH John - Estate of"));
    matters.mkdir(QStringLiteral("013457 - SMITH Mary - Lease"));
    matters.mkdir(QStringLiteral("020001 - ACME Pty Ltd - Lease"));
    struct Case
    {
        const char *keys;
        int marked;                 // the row marked, -1 for none
        bool searchedAgain = false; // the results built again after the keys, the keyboard staying
    };
    const Case cases[] = {
        {"", 0},    {"Down Down", 1},      {"Down Down Up Up", 0},
        {"Tab", 0}, {"Down Down Tab", -1}, {"Down Down Tab", -1, true},
    };
    for (const Case &c : cases) {
        Picker picker(matters.path());
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker.controller.window())) << c.keys;
        QLineEdit *field = picker.controller.view()->searchField();
        ASSERT_TRUE(testsupport::waitUntil([&] { return field->hasFocus(); }));
        ASSERT_TRUE(xdotool({"type", "--delay", "20", "smith"}));
        ASSERT_TRUE(testsupport::waitUntil([&] { return picker.rows().size() == 2; })) << c.keys;
        if (*c.keys) {
            ASSERT_TRUE(press(QString::fromLatin1(c.keys).split(u' ')));
        }
        if (c.searchedAgain) {
            const QPointer<QPushButton> before = picker.rows().value(0);
            field->setText(QStringLiteral("smit"));
            // The rows replaced go with the next turn of an event loop; the test runs in none.
            ASSERT_TRUE(testsupport::waitUntil([&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return !before && picker.rows().size() == 2;
            })) << c.keys;
        }
        const auto markedRow = [&] {
            const QList<QPushButton *> rows = picker.rows();
            for (int i = 0; i < rows.size(); ++i) {
                const auto *mark = rows[i]->findChild<QLabel *>(QStringLiteral("trailing"));
                if (mark && mark->isVisible())
                    return i;
            }
            return -1;
        };
        EXPECT_TRUE(testsupport::waitUntil([&] { return markedRow() == c.marked; }, 2000))
            << c.keys << (c.searchedAgain ? ", searched again" : "") << ": row " << markedRow() << " is marked";
    }
}

} // namespace
