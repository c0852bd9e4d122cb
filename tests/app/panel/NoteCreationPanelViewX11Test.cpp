// The note panel on a real X display with openbox: keys and clicks as the window system delivers
// them (xdotool), and how the fields look (screenshots go to QUILLANE_SCREENSHOT_DIR when set).

#include "Vellumcraft/NoteFieldRules.h"
#include "app/panel/NoteCreationPanel.h"
#include "app/panel/NoteCreationPanelView.h"
#include "app/panel/NotePanelSession.h"
#include "app/settings/AppSettings.h"
#include "app/storage/DraftStore.h"
#include "app/widgets/KeyboardToolbar.h"
#include "app/widgets/MiddleElidedLabel.h"
#include "platform/core/VisibleText.h"
#include "tests/app/panel/FakeNoteFolderLister.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/fakes/FakeAccessibilitySettings.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quillane;
using namespace Qt::StringLiterals;

namespace {

class NoteCreationPanelViewX11Test : public x11test::X11Test
{
public:
    void SetUp() override
    {
        x11test::X11Test::SetUp();
        const QString root = dir.mkdir(u"013456 - SMITH John - Estate of"_s);
        settings->setDefaultNoteType(NoteType::fileNote());
        session = std::make_unique<NotePanelSession>(MatterContext(QUrl::fromLocalFile(root), QUrl::fromLocalFile(root),
                                                                   u"013456"_s, u"SMITH John"_s, u"Estate of"_s),
                                                     std::nullopt, NotePanelPrefill{}, store);
        QObject::connect(session.get(), &NotePanelSession::saveRequested,
                         [this](const NotePanelSubmission &s) { submissions.append(s); });
        NoteCreationPanel::Services services;
        services.settings = settings.get();
        services.clock = &clock;
        services.timers = &timers;
        services.lister = lister;
        services.listSubfolders = [](const QUrl &) { return QList<QUrl>{}; };
        panel = std::make_unique<NoteCreationPanel>(std::nullopt, *session, services);
        NoteCreationPanelView::Controls controls = NoteCreationPanelView::defaultControls();
        accessibility.setReduceMotion(true);
        controls.accessibility = &accessibility;
        view = std::make_unique<NoteCreationPanelView>(*panel, controls);
        view->resize(560, 700);
        view->move(100, 60);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), 5000));
        timers.advanceMs(NoteCreationPanel::bodyFocusDelayMs);
        ASSERT_TRUE(testsupport::waitUntil([&] { return view->bodyTextView()->hasFocus(); }, 5000));
    }

    static bool keys(const QStringList &sequence)
    {
        return x11test::xdotool(QStringList{u"key"_s, u"--delay"_s, u"20"_s} + sequence);
    }
    static bool type(const QString &text) { return x11test::xdotool({u"type"_s, u"--delay"_s, u"20"_s, text}); }
    // The body once the panel has it and it stopped changing: a marker typed last shows up last.
    QString bodyAfter(const QString &marker)
    {
        testsupport::waitUntil([&] { return panel->bodyText().endsWith(marker); }, 5000);
        return panel->bodyText();
    }
    QToolButton *toolbarButton(const QString &accessibleName) const
    {
        for (QToolButton *button : view->findChildren<QToolButton *>()) {
            if (button->accessibleName() == accessibleName)
                return button;
        }
        return nullptr;
    }
    static bool clickOn(QWidget *widget)
    {
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        return x11test::xdotool({u"mousemove"_s, QString::number(at.x()), QString::number(at.y()), u"click"_s, u"1"_s});
    }

    testsupport::TempDir dir;
    FakeClock clock{QDateTime(QDate(2026, 1, 8), QTime(14, 30, 0))};
    DraftStore store{dir.filePath(u"drafts.json"_s), &clock};
    FakePreferenceStore defaults;
    std::unique_ptr<AppSettings> settings = std::make_unique<AppSettings>(defaults, nullptr);
    FakeTimerFactory timers{clock};
    FakeAccessibilitySettings accessibility;
    std::shared_ptr<FakeNoteFolderLister> lister = std::make_shared<FakeNoteFolderLister>();
    std::unique_ptr<NotePanelSession> session;
    std::unique_ptr<NoteCreationPanel> panel;
    std::unique_ptr<NoteCreationPanelView> view;
    QList<NotePanelSubmission> submissions;
};

// Every way to give the command twice leaves no markers behind, in the body and in the note saved.
TEST_F(NoteCreationPanelViewX11Test, boldAndItalicGivenTwiceLeaveNoMarkers)
{
    struct Way
    {
        const char *name;
        std::function<bool(NoteCreationPanelViewX11Test &)> twice;
    };
    const Way ways[] = {
        {"ctrl+b twice",
         [](auto &) {
             return keys({u"ctrl+b"_s, u"ctrl+b"_s});
         }},
        {"ctrl+i twice",
         [](auto &) {
             return keys({u"ctrl+i"_s, u"ctrl+i"_s});
         }},
        {"bold button twice",
         [](auto &t) {
             QToolButton *bold = t.toolbarButton(u"Bold"_s);
             return bold && clickOn(bold) && clickOn(bold);
         }},
        {"italic button twice",
         [](auto &t) {
             QToolButton *italic = t.toolbarButton(u"Italic"_s);
             return italic && clickOn(italic) && clickOn(italic);
         }},
    };
    for (const Way &way : ways) {
        view->bodyTextView()->setFocus();
        ASSERT_TRUE(keys({u"ctrl+a"_s, u"BackSpace"_s})) << way.name;
        ASSERT_TRUE(testsupport::waitUntil([&] { return panel->bodyText().isEmpty(); }, 5000)) << way.name;
        ASSERT_TRUE(way.twice(*this)) << way.name;
        view->bodyTextView()->setFocus();
        ASSERT_TRUE(type(u"x"_s)) << way.name;
        EXPECT_EQ(bodyAfter(u"x"_s), u"x"_s) << way.name;
    }
    // A selection wrapped and unwrapped again.
    ASSERT_TRUE(keys({u"ctrl+a"_s, u"BackSpace"_s}));
    ASSERT_TRUE(type(u"word"_s));
    ASSERT_TRUE(keys({u"shift+Home"_s, u"ctrl+b"_s}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->bodyText() == u"**word**"_s; }, 5000))
        << qPrintable(panel->bodyText());
    ASSERT_TRUE(keys({u"ctrl+b"_s, u"End"_s}));
    ASSERT_TRUE(type(u"!"_s));
    EXPECT_EQ(bodyAfter(u"!"_s), u"word!"_s);

    ASSERT_TRUE(keys({u"ctrl+Return"_s}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !submissions.isEmpty(); }, 5000));
    EXPECT_EQ(submissions.last().bodyText, u"word!"_s);
}

// Ctrl+Return refused for the duration, pressed as a user does: the keyboard goes to the duration.
TEST_F(NoteCreationPanelViewX11Test, aRefusedCtrlReturnMovesTheKeyboardToTheDuration)
{
    panel->setDurationText(u"abc"_s);
    ASSERT_EQ(view->durationField()->text(), u"abc"_s);
    view->bodyTextView()->setFocus();
    ASSERT_TRUE(type(u"Rang Jane"_s));
    ASSERT_EQ(bodyAfter(u"Jane"_s), u"Rang Jane"_s);
    ASSERT_TRUE(keys({u"ctrl+Return"_s}));
    EXPECT_TRUE(testsupport::waitUntil([&] { return view->durationField()->hasFocus(); }, 5000))
        << "the keyboard stayed in "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_TRUE(submissions.isEmpty());
    // Mended where the keyboard is, the next Ctrl+Return saves.
    ASSERT_TRUE(keys({u"ctrl+a"_s, u"1"_s, u"2"_s, u"ctrl+Return"_s}));
    EXPECT_TRUE(testsupport::waitUntil([&] { return submissions.size() == 1; }, 5000));
}

// A toolbar button pressed by Return keeps the keyboard, so the F6 a user presses to go back to the
// note lands in the note. A user who pressed F6 by mistake, and goes on typing while a button has
// the keyboard, presses nothing: a Space is refused, and the letters go back to the note, where its
// caret was.
TEST_F(NoteCreationPanelViewX11Test, f6AfterReturnOnAToolbarButtonGoesBackToTheNote)
{
    int beeps = 0;
    view->beep = [&] { ++beeps; };
    ASSERT_TRUE(type(u"Rang Amy"_s));
    ASSERT_EQ(bodyAfter(u"Amy"_s), u"Rang Amy"_s);
    // Bold is the first button shown, the toolbar's stop at the start.
    ASSERT_TRUE(keys({u"ctrl+a"_s, u"F6"_s, u"Return"_s}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->bodyText() == u"**Rang Amy**"_s; }, 5000))
        << qPrintable(panel->bodyText());
    ASSERT_TRUE(keys({u"F6"_s, u"End"_s}));
    ASSERT_TRUE(type(u" today"_s));
    EXPECT_EQ(bodyAfter(u"today"_s).toStdString(), "**Rang Amy** today");

    // On the first button and on the last (the formatting guide), with the caret at the note's start.
    ASSERT_TRUE(keys({u"Home"_s}));
    for (const QString &end : {u"Left"_s, u"End"_s}) {
        ASSERT_TRUE(keys({u"F6"_s, end, u"space"_s, u"shift+space"_s})) << qPrintable(end);
        ASSERT_TRUE(testsupport::waitUntil([&] { return view->toolbar()->hasFocusedButton(); }, 5000));
        ASSERT_TRUE(type(u"abc"_s)) << qPrintable(end);
        EXPECT_TRUE(testsupport::waitUntil([&] { return panel->bodyText() == u"abc**Rang Amy** today"_s; }, 5000))
            << qPrintable(end) << ": " << qPrintable(panel->bodyText());
        EXPECT_TRUE(view->bodyTextView()->hasFocus()) << qPrintable(end);
        EXPECT_FALSE(view->isFormattingPopoverShown()) << qPrintable(end);
        if (const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            QCoreApplication::processEvents();
            const QRect area = view->frameGeometry();
            QGuiApplication::primaryScreen()
                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                .save(QDir(folder).filePath(u"letters-typed-on-the-toolbar.png"_s));
        }
        ASSERT_TRUE(keys({u"BackSpace"_s, u"BackSpace"_s, u"BackSpace"_s})) << qPrintable(end);
        ASSERT_TRUE(testsupport::waitUntil([&] { return panel->bodyText() == u"**Rang Amy** today"_s; }, 5000));
    }
    EXPECT_EQ(beeps, 4); // each Space refused
}

// The date field shows the clock of the setting "Time format", in the region's date order.
TEST_F(NoteCreationPanelViewX11Test, theDateFieldShowsTheTimeStyleOfTheSettings)
{
    const LayoutConstants::ScopedRegionLocale region(u"en_AU"_s);
    auto *edit = qobject_cast<QDateTimeEdit *>(view->dateFocusTarget());
    ASSERT_NE(edit, nullptr);
    const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    for (const LayoutConstants::TimeFormat format :
         {LayoutConstants::TimeFormat::twelveHour, LayoutConstants::TimeFormat::twentyFourHour}) {
        settings->setTimeFormat(format);
        const QString expected = format == LayoutConstants::TimeFormat::twelveHour ? u"08/01/2026 2:30 pm"_s
                                                                                   : u"08/01/2026 14:30"_s;
        ASSERT_TRUE(testsupport::waitUntil([&] { return edit->text() == expected; }, 5000)) << qPrintable(edit->text());
        QWidget *row = edit->parentWidget()->parentWidget();
        QCoreApplication::processEvents();
        const QRect area(row->mapToGlobal(QPoint(0, 0)), row->size());
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                          area.height());
        EXPECT_FALSE(shot.isNull());
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            shot.save(QDir(folder).filePath(u"date-field-%1.png"_s.arg(format.id())));
        }
    }
}

// The Change button's label and the arrow that says it opens a menu are drawn apart: read from
// left to right, the button's ink ends with the arrow, with a space as wide as a letter's gap
// and more before it (the style tucks it into the corner against the label's last letter).
TEST_F(NoteCreationPanelViewX11Test, theChangeButtonsArrowLeavesItsLabelClear)
{
    QToolButton *change = toolbarButton(u"Change destination folder"_s);
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return change->isVisible() && change->width() > 0; }));
    EXPECT_EQ(change->text(), u"Change"_s);
    const testsupport::MenuArrowSpacing drawn = testsupport::menuArrowSpacing(change);
    ASSERT_GE(drawn.gap, 0);
    EXPECT_GE(drawn.gap, int(4 * drawn.scale)) << "the label and the arrow are apart";
    EXPECT_LE(drawn.arrowWidth, int(12 * drawn.scale)) << "the arrow is drawn into the label";

    QCoreApplication::processEvents();
    QWidget *row = change->parentWidget();
    const QRect area(row->mapToGlobal(QPoint(0, 0)), row->size());
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                      area.height());
    EXPECT_FALSE(shot.isNull());
    if (const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        shot.save(QDir(folder).filePath(u"change-button.png"_s));
    }
}

// A description typed longer than the row: the preview under it gives up the head of the name,
// the date and the number, and keeps its end, what was just typed and the extension, in view.
TEST_F(NoteCreationPanelViewX11Test, theFileNamePreviewKeepsTheEndOfALongDescription)
{
    const QString typed = u"About the sale of the house and the settlement Call with agent"_s;
    ASSERT_TRUE(clickOn(view->descriptionField()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->descriptionField()->hasFocus(); }, 5000));
    ASSERT_TRUE(type(typed));
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->noteDescription() == typed; }, 10000))
        << panel->noteDescription().toStdString();
    MiddleElidedLabel *preview = view->previewLabel();
    QCoreApplication::processEvents();
    const QString drawn = preview->elidedText();
    const QString plain = QString(drawn).remove(QChar(0x2068)).remove(QChar(0x2069));
    EXPECT_TRUE(drawn.startsWith(u'\u2026')) << drawn.toStdString();
    EXPECT_TRUE(plain.endsWith(u"Call with agent.pdf"_s)) << drawn.toStdString();
    EXPECT_TRUE(preview->text().endsWith(plain.mid(1))) << drawn.toStdString();
    EXPECT_LE(QFontMetricsF(preview->font()).horizontalAdvance(drawn), preview->contentsRect().width());

    const QRect area(preview->mapToGlobal(QPoint(0, 0)), preview->size());
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                      area.height());
    EXPECT_FALSE(shot.isNull());
    if (const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        shot.save(QDir(folder).filePath(u"file-name-preview.png"_s));
    }
}

// What a screen reader is told, each event with the name of what it is about.
QList<std::pair<QAccessible::Event, QString>> g_accessibleEvents;
void recordAccessibleEvent(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    g_accessibleEvents.append({event->type(), iface ? iface->text(QAccessible::Name) : QString()});
}

// Qt's bridge turns on once the accessibility bus runs, as a desktop session starts it at login.
bool startAccessibility()
{
    QDBusMessage start = QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s,
                                                        u"GetAddress"_s);
    return QDBusConnection::sessionBus().call(start, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage
           && testsupport::waitUntil([] { return QAccessible::isActive(); }, 10000);
}

// A save held by a folder that isn't answering: the panel's message is read out as an alert, since
// nothing the user did brought it.
TEST_F(NoteCreationPanelViewX11Test, aHeldSaveIsAnAccessibleAlert)
{
    ASSERT_TRUE(startAccessibility());
    session->setSaving(true);
    g_accessibleEvents.clear();
    QAccessible::installUpdateHandler(recordAccessibleEvent);
    session->setSaveHeld(true);
    QAccessible::installUpdateHandler(nullptr);
    const auto alert = std::find_if(g_accessibleEvents.begin(), g_accessibleEvents.end(),
                                    [](const auto &e) { return e.first == QAccessible::Alert; });
    ASSERT_NE(alert, g_accessibleEvents.end());
    EXPECT_TRUE(alert->second.startsWith(u"The folder isn't answering."_s)) << alert->second.toStdString();
    EXPECT_TRUE(view->heldSaveNotice()->isVisible());
}

// Names in the panel as a screen reader is told them, over the accessibility bus, each inside the one
// of `widget`.
QStringList spokenNames(QWidget *widget)
{
    QStringList names;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        if (!node)
            return;
        names << node->text(QAccessible::Name) << node->text(QAccessible::Description);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(widget));
    return names;
}

// A matter folder named to turn the header's folder line around ("… exe.txt") or break it over two
// lines: the header shows those characters written out, to the eye and to a screen reader alike, as
// the title, the toasts, the picker and the tray menu do.
TEST_F(NoteCreationPanelViewX11Test, theHeaderShowsHostileFolderNamesWithTheirControlsWrittenOut)
{
    ASSERT_TRUE(startAccessibility());
    const QString root = dir.mkdir(u"013456 - RTL Name \u2013 Test \u202Etxt.exe"_s);
    const QString save = dir.mkdir(u"013456 - RTL Name \u2013 Test \u202Etxt.exe/Corres\u2028pondence"_s);
    session->changeContext(MatterContext(QUrl::fromLocalFile(root), QUrl::fromLocalFile(save), u"013456"_s,
                                         u"RTL Name \u2013 Test \u202Etxt.exe"_s, std::nullopt));
    QWidget *header = view->destinationLabel()->parentWidget();
    ASSERT_TRUE(testsupport::waitUntil([&] { return header->isVisible(); }, 5000));
    QCoreApplication::processEvents();

    const QString shown = u"RTL Name \u2013 Test \\u202etxt.exe \u203A Corres\\u2028pondence"_s;
    const QStringList spoken = spokenNames(header);
    for (const QString &name : spoken)
        EXPECT_TRUE(std::none_of(name.begin(), name.end(), VisibleText::actsOnText)) << name.toStdString();
    EXPECT_TRUE(spoken.contains(u"Saving to "_s + shown)) << spoken.join(u'|').toStdString();
    EXPECT_EQ(view->destinationLabel()->text(), shown);

    const QRect area(header->mapToGlobal(QPoint(0, 0)), header->size());
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                      area.height());
    EXPECT_FALSE(shot.isNull());
    if (const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        shot.save(QDir(folder).filePath(u"header-hostile-folder-names.png"_s));
    }
}

// A paste that would make the note longer than it can hold, or run to more lines than its text can
// be laid out in, is refused under the body, in words and to a screen reader, with the keyboard
// left in the text; the body and the clipboard are as they were.
TEST_F(NoteCreationPanelViewX11Test, aPasteTooLongForTheNoteIsRefusedAndSaid)
{
    ASSERT_TRUE(startAccessibility());
    ASSERT_TRUE(type(u"Rang the bank"_s));
    ASSERT_EQ(bodyAfter(u"bank"_s), u"Rang the bank"_s);
    QString tooLong;
    tooLong.reserve(NoteFieldRules::maxBodyLength);
    while (tooLong.size() < NoteFieldRules::maxBodyLength - 12)
        tooLong += u"000001 2026-01-02 Transfer to the estate account, reference SMITH/1\n"_s;
    struct Case
    {
        const char *name;
        QString pasted;
        QString said;
        QString typed;
    };
    const Case cases[] = {
        {"over the longest body", tooLong,
         u"Nothing was added: the note would be over 16,000,000 characters long, more than it can hold. Add a "
         u"shorter text."_s,
         u"s"_s},
        {"too many lines", QString(u"1\n"_s).repeated(450'000),
         u"Nothing was added: the note would run to more lines than it can hold. Add a shorter text."_s, u"!"_s},
    };
    const QWidget *notice = view->findChild<QWidget *>(u"lengthNotice"_s);
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    QString body = u"Rang the bank"_s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::clipboard()->setText(c.pasted);
        g_accessibleEvents.clear();
        QAccessible::installUpdateHandler(recordAccessibleEvent);
        ASSERT_TRUE(keys({u"ctrl+v"_s}));
        const bool shown = testsupport::waitUntil([&] { return notice->isVisible(); }, 5000);
        QAccessible::installUpdateHandler(nullptr);
        ASSERT_TRUE(shown);
        const auto alert = std::find_if(g_accessibleEvents.begin(), g_accessibleEvents.end(),
                                        [](const auto &e) { return e.first == QAccessible::Alert; });
        ASSERT_NE(alert, g_accessibleEvents.end());
        EXPECT_EQ(alert->second, c.said);
        EXPECT_EQ(panel->bodyText(), body);
        EXPECT_TRUE(QApplication::clipboard()->text() == c.pasted);
        EXPECT_EQ(QApplication::focusWidget(), view->bodyTextView());

        // The next change of the text takes the line away.
        ASSERT_TRUE(type(c.typed));
        body += c.typed;
        EXPECT_EQ(bodyAfter(c.typed), body);
        EXPECT_FALSE(notice->isVisible());
    }
}

} // namespace
