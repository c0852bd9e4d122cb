// Return on a button with the keyboard does what a click does, in every window the application
// builds, and nowhere else: text fields, the note's body, Ctrl+Return, radio buttons, and buttons a
// dialog or a window already gives Return to keep their own meaning.

#include "app/widgets/ReturnPressesFocusedButton.h"

#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "app/panel/NoteCreationPanel.h"
#include "app/panel/NoteCreationPanelView.h"
#include "app/panel/NotePanelSession.h"
#include "app/settings-window/SettingsSection.h"
#include "app/settings-window/SettingsWindowController.h"
#include "app/storage/DraftStore.h"
#include "app/storage/NoteDraft.h"
#include "tests/app/onboarding/OnboardingFakes.h"
#include "tests/app/panel/FakeNoteFolderLister.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quillane;
using namespace Qt::StringLiterals;

namespace {

struct Built
{
    QWidget *root = nullptr;
    std::shared_ptr<void> owner;
};
using Builder = std::function<Built()>;

// The buttons Tab reaches, other than radio buttons, in a fixed order.
QList<QAbstractButton *> keyboardButtons(QWidget *root)
{
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if (b->isVisibleTo(root) && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus) && b->window() == root
            && !qobject_cast<QRadioButton *>(b))
            buttons.append(b);
    }
    return buttons;
}

bool activate(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Closes what a press opens (a menu or a dialog runs its own event loop) and notes that one came up.
class PopupWatch
{
public:
    PopupWatch()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { closeOpen(); });
        m_timer.start();
    }
    bool seen() const { return m_seen; }
    void closeOpen()
    {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            m_seen = true;
            popup->close();
        }
        if (QWidget *modal = QApplication::activeModalWidget()) {
            m_seen = true;
            modal->close();
        }
    }

private:
    QTimer m_timer;
    bool m_seen = false;
};

// Presses Return on each button of a freshly built window; returns the buttons it did nothing for.
QStringList returnOnEachButton(const QString &where, const Builder &build)
{
    QStringList silent;
    for (int index = 0;; ++index) {
        Built built = build();
        if (!activate(built.root))
            return {where + u": the window never became active"_s};
        QPointer<QAbstractButton> button = keyboardButtons(built.root).value(index);
        if (!button)
            break;
        const QString what = where + u": "_s + QString::fromLatin1(button->metaObject()->className()) + u" \""_s
                             + (button->accessibleName().isEmpty() ? button->text() : button->accessibleName()) + u'"';
        button->setFocus(Qt::TabFocusReason);
        if (QApplication::focusWidget() != button) {
            silent << what + u" (never had the keyboard)"_s;
            continue;
        }
        PopupWatch watch;
        QSignalSpy clicked(button.data(), &QAbstractButton::clicked);
        QTest::keyClick(button.data(), Qt::Key_Return);
        if (!testsupport::waitUntil([&] { return watch.seen() || !clicked.isEmpty(); }, 2000))
            silent << what;
        else if (clicked.size() > 1)
            silent << what + u" (pressed twice)"_s;
        watch.closeOpen();
    }
    return silent;
}

class ReturnPressesFocusedButtonTest : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    ReturnPressesFocusedButton filter;
};

TEST_F(ReturnPressesFocusedButtonTest, ReturnPressesEveryButtonOfThePanelTheSettingsAndTheGuide)
{
    QStringList silent;

    // A Telephone Attendance, so that every row shows, over a restored draft, so that its banner's
    // "Discard Draft…" does.
    silent << returnOnEachButton(u"panel"_s, [this] {
        struct Panel
        {
            FakeClock clock{QDateTime(QDate(2026, 1, 8), QTime(10, 42, 37))};
            FakeTimerFactory timers{clock};
            FakePreferenceStore defaults;
            AppSettings settings{defaults, nullptr};
            std::unique_ptr<DraftStore> store;
            std::unique_ptr<NotePanelSession> session;
            std::unique_ptr<NoteCreationPanel> panel;
            std::unique_ptr<NoteCreationPanelView> view;
        };
        auto p = std::make_shared<Panel>();
        p->store = std::make_unique<DraftStore>(dir.filePath(u"drafts.json"_s), &p->clock);
        p->settings.setDefaultNoteType(NoteType::telephoneAttendance());
        const QString root = u"/matters/013456 - SMITH John - Estate of"_s;
        NoteDraft draft;
        draft.contextSavePath = root;
        draft.noteTypeID = NoteType::telephoneAttendance().id();
        draft.bodyText = u"Recovered."_s;
        draft.customDate = p->clock.now();
        draft.updatedAt = p->clock.now();
        EXPECT_TRUE(p->store->saveDraftNow(draft));
        p->session = std::make_unique<NotePanelSession>(MatterContext(QUrl::fromLocalFile(root),
                                                                      QUrl::fromLocalFile(root), u"013456"_s,
                                                                      u"SMITH John"_s, u"Estate of"_s),
                                                        std::nullopt, NotePanelPrefill{}, *p->store);
        NoteCreationPanel::Services services;
        services.settings = &p->settings;
        services.clock = &p->clock;
        services.timers = &p->timers;
        services.lister = std::make_shared<FakeNoteFolderLister>();
        services.listSubfolders = [](const QUrl &) { return QList<QUrl>{}; };
        p->panel = std::make_unique<NoteCreationPanel>(std::nullopt, *p->session, services);
        p->view = std::make_unique<NoteCreationPanelView>(*p->panel);
        p->view->beep = [] {};
        p->view->resize(560, 700);
        return Built{p->view.get(), p};
    });

    for (const SettingsSection &section : SettingsSection::allCases()) {
        silent << returnOnEachButton(u"settings "_s + section.title(), [section] {
            struct Settings
            {
                quillane::testing::SettingsHarness harness;
                std::unique_ptr<SettingsWindowController> controller;
            };
            auto s = std::make_shared<Settings>();
            s->controller = std::make_unique<SettingsWindowController>(s->harness.services());
            s->controller->showSection(section);
            return Built{s->controller->window(), s};
        });
    }

    const int pages = [] {
        onboardingtest::OnboardingHarness h;
        OnboardingWindowController controller(h.services());
        controller.show([] {});
        return int(controller.view()->pages().size());
    }();
    for (int page = 0; page < pages; ++page) {
        silent << returnOnEachButton(u"guide page %1"_s.arg(page + 1), [page] {
            struct Guide
            {
                onboardingtest::OnboardingHarness harness;
                std::unique_ptr<OnboardingWindowController> controller;
            };
            auto g = std::make_shared<Guide>();
            g->harness.accessibility.setReduceMotion(true);
            g->controller = std::make_unique<OnboardingWindowController>(g->harness.services());
            g->controller->show([] {});
            g->controller->view()->goToPage(page);
            return Built{g->controller->window(), g};
        });
    }

    EXPECT_TRUE(silent.isEmpty()) << silent.join(u'\n').toStdString();
}

// What Return must leave alone. A window holds one control of each kind, a Return shortcut of its
// own (as the guide's Next) and a button that takes Return through its own filter (as the folder
// picker's rows).
TEST_F(ReturnPressesFocusedButtonTest, ReturnLeavesFieldsRadioButtonsAndButtonsThatTakeItThemselves)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *push = new QPushButton(u"Push"_s);
    auto *tool = new QToolButton;
    tool->setFocusPolicy(Qt::StrongFocus);
    auto *check = new QCheckBox(u"Check"_s);
    auto *radio = new QRadioButton(u"Radio"_s);
    auto *field = new QLineEdit;
    auto *body = new QTextEdit;
    auto *ownReturn = new QPushButton(u"Own"_s);
    for (QWidget *w : std::initializer_list<QWidget *>{push, tool, check, radio, field, body, ownReturn})
        row->addWidget(w);
    int windowReturns = 0;
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Return), &window);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++windowReturns; });
    int ownPresses = 0;
    struct OwnReturn : QObject
    {
        int *presses;
        explicit OwnReturn(int *p) : presses(p) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Return)
                return false;
            ++*presses;
            return true;
        }
    } ownFilter(&ownPresses);
    ownReturn->installEventFilter(&ownFilter);
    ASSERT_TRUE(activate(&window));

    const struct
    {
        const char *name;
        QWidget *focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        int clicks;        // of the focused widget, when it is a button
        int windowReturns; // of the window's own Return
        int ownPresses;
    } cases[] = {
        {"push button", push, Qt::Key_Return, Qt::NoModifier, false, 1, 0, 0},
        {"keypad Enter", push, Qt::Key_Enter, Qt::KeypadModifier, false, 1, 0, 0},
        {"tool button", tool, Qt::Key_Return, Qt::NoModifier, false, 1, 0, 0},
        {"check box", check, Qt::Key_Return, Qt::NoModifier, false, 1, 0, 0},
        {"held Return presses once", push, Qt::Key_Return, Qt::NoModifier, true, 0, 0, 0},
        {"Ctrl+Return on a button", push, Qt::Key_Return, Qt::ControlModifier, false, 0, 0, 0},
        {"radio button: the window's Return", radio, Qt::Key_Return, Qt::NoModifier, false, 0, 1, 0},
        {"text field: the window's Return", field, Qt::Key_Return, Qt::NoModifier, false, 0, 1, 0},
        {"a button's own Return", ownReturn, Qt::Key_Return, Qt::NoModifier, false, 0, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        windowReturns = 0;
        ownPresses = 0;
        auto *button = qobject_cast<QAbstractButton *>(c.focus);
        std::unique_ptr<QSignalSpy> clicked;
        if (button)
            clicked = std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
        const bool wasChecked = check->isChecked();
        QTest::keyPress(c.focus, c.key, c.modifiers);
        if (c.autoRepeat) {
            QKeyEvent repeat(QEvent::KeyPress, c.key, c.modifiers, QString(), true);
            QApplication::sendEvent(c.focus, &repeat);
        }
        QTest::keyRelease(c.focus, c.key, c.modifiers);
        if (clicked) {
            // The held key's first press is the one that counts; its repeats press nothing.
            EXPECT_EQ(clicked->size(), c.autoRepeat ? 1 : c.clicks);
        }
        EXPECT_EQ(windowReturns, c.windowReturns);
        EXPECT_EQ(ownPresses, c.ownPresses);
        if (c.focus == check) {
            EXPECT_NE(check->isChecked(), wasChecked);
        }
    }

    // The body keeps Return for a new line.
    body->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(body, u"one"_s);
    QTest::keyClick(body, Qt::Key_Return);
    QTest::keyClicks(body, u"two"_s);
    EXPECT_EQ(body->toPlainText().toStdString(), "one\ntwo");
}

// In a dialog, a focused push button presses itself on Return: pressed once, and the dialog's
// default button is not.
TEST_F(ReturnPressesFocusedButtonTest, ADialogsFocusedButtonIsPressedOnceAndItsDefaultNot)
{
    QDialog dialog;
    auto *row = new QHBoxLayout(&dialog);
    auto *other = new QPushButton(u"Other"_s);
    auto *accept = new QPushButton(u"OK"_s);
    row->addWidget(other);
    row->addWidget(accept);
    accept->setDefault(true);
    ASSERT_TRUE(activate(&dialog));
    other->setFocus(Qt::TabFocusReason);
    QSignalSpy otherClicked(other, &QAbstractButton::clicked);
    QSignalSpy acceptClicked(accept, &QAbstractButton::clicked);
    QTest::keyClick(other, Qt::Key_Return);
    EXPECT_EQ(otherClicked.size(), 1);
    EXPECT_EQ(acceptClicked.size(), 0);
}

} // namespace
