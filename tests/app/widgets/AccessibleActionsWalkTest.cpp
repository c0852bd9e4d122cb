// Every control of the note panel, the settings window and the welcome guide, walked as a screen
// reader walks them: each Press, Toggle or Show Menu action a control offers does what a click on
// it does. Each action runs on a freshly built window, so what one control does (a page turned, a
// window closed) never hides the next control from the walk.

#include "app/onboarding/OnboardingCard.h"
#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "app/panel/NoteCreationPanel.h"
#include "app/panel/NoteCreationPanelView.h"
#include "app/panel/NotePanelSession.h"
#include "app/settings-window/SettingsSection.h"
#include "app/settings-window/SettingsWindowController.h"
#include "app/storage/DraftStore.h"
#include "tests/app/onboarding/OnboardingFakes.h"
#include "tests/app/panel/FakeNoteFolderLister.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillane;
using namespace Qt::StringLiterals;

namespace {

// A window built afresh for each action, and whatever keeps it alive.
struct Built
{
    QWidget *root = nullptr;
    std::shared_ptr<void> owner;
};
using Builder = std::function<Built()>;

// The controls of a window that offer an action beyond taking the focus, in a fixed order.
QList<QWidget *> actionable(QWidget *root)
{
    QList<QWidget *> controls;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || !w->isEnabled())
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
        if (!actions)
            continue;
        QStringList names = actions->actionNames();
        names.removeAll(QAccessibleActionInterface::setFocusAction());
        if (!names.isEmpty())
            controls.append(w);
    }
    return controls;
}

QString describe(QWidget *w, const QString &action)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return u"%1 \"%2\" (%3)"_s.arg(QString::fromLatin1(w->metaObject()->className()),
                                   iface ? iface->text(QAccessible::Name) : QString(), action);
}

// Closes the popups and dialogs an action opens (some run their own event loop) and notes that one
// came up.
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

// Runs every action of every control of the window that `build` makes; returns what did nothing.
QStringList walk(const QString &where, const Builder &build)
{
    QStringList silent;
    for (int index = 0;; ++index) {
        Built first = build();
        const QList<QWidget *> controls = actionable(first.root);
        if (index >= controls.size())
            break;
        const QStringList names =
            QAccessible::queryAccessibleInterface(controls[index])->actionInterface()->actionNames();
        first = {};
        for (const QString &name : names) {
            if (name == QAccessibleActionInterface::setFocusAction())
                continue;
            Built built = build();
            QPointer<QWidget> control = actionable(built.root).value(index);
            if (!control) {
                silent << where + u": control %1 went away"_s.arg(index);
                continue;
            }
            const QString what = where + u": "_s + describe(control, name);
            PopupWatch watch;
            auto *button = qobject_cast<QAbstractButton *>(control.data());
            auto *combo = qobject_cast<QComboBox *>(control.data());
            std::unique_ptr<QSignalSpy> clicked;
            if (button)
                clicked = std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
            bool popupShown = false;
            QAccessible::queryAccessibleInterface(control)->actionInterface()->doAction(name);
            if (combo)
                popupShown = combo->view()->isVisible();
            const bool answered = testsupport::waitUntil(
                [&] { return popupShown || watch.seen() || (clicked && !clicked->isEmpty()); }, 2000);
            if (!answered)
                silent << what;
            watch.closeOpen();
            if (combo)
                combo->hidePopup();
        }
    }
    return silent;
}

class AccessibleActionsWalk : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
};

TEST_F(AccessibleActionsWalk, EveryControlOfThePanelTheSettingsAndTheGuideAnswersItsActions)
{
    QStringList silent;

    // The note panel, as a Telephone Attendance so that every row shows.
    silent << walk(u"panel"_s, [this] {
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
        p->view->show();
        return Built{p->view.get(), p};
    });

    // The settings window, one section at a time.
    for (const SettingsSection &section : SettingsSection::allCases()) {
        silent << walk(u"settings "_s + section.title(), [section] {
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

    // The welcome guide, one page at a time.
    const int pages = [] {
        onboardingtest::OnboardingHarness h;
        OnboardingWindowController controller(h.services());
        controller.show([] {});
        return int(controller.view()->pages().size());
    }();
    for (int page = 0; page < pages; ++page) {
        silent << walk(u"guide page %1"_s.arg(page + 1), [page] {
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

// The segment a screen reader switches on is the format the notes are saved in.
TEST_F(AccessibleActionsWalk, TheBothSegmentSwitchesTheFormatByToggleAndByPress)
{
    for (const QString &action :
         {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
        quillane::testing::SettingsHarness harness;
        harness.settings.setOutputFormat(OutputFormat::pdf);
        SettingsWindowController controller(harness.services());
        controller.showSection(SettingsSection::document);
        QAbstractButton *both = nullptr;
        for (QAbstractButton *b : controller.window()->findChildren<QAbstractButton *>())
            if (b->text() == u"Both"_s)
                both = b;
        ASSERT_TRUE(both);
        QAccessibleActionInterface *actions = QAccessible::queryAccessibleInterface(both)->actionInterface();
        ASSERT_TRUE(actions->actionNames().contains(action)) << action.toStdString();
        actions->doAction(action);
        EXPECT_TRUE(testsupport::waitUntil([&] { return harness.settings.outputFormat() == OutputFormat::both; }))
            << action.toStdString();
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(both)->state().checked);
    }
}

} // namespace
