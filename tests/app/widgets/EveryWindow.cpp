/*
 * Supplies the windows that the accessibility walk visits, as named builders instead of finished
 * widgets, so each action can start from a fresh window. A builder sets up fakes and a controller
 * or view in one shared object, shows the window, and returns its root widget together with that
 * object. The popup watch complements this by closing menus and dialogs that an action opens, and
 * remembering that it saw one.
 */
#include "tests/app/widgets/EveryWindow.h"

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

#include <gtest/gtest.h>

namespace testsupport {

using namespace quillane;
using namespace Qt::StringLiterals;

namespace {

BuiltWindow buildPanel(const QString &draftsPath)
{
    // Members are declared in order of dependence, so destruction runs backwards: the view goes
    // before the panel, the panel before its session, and the session before the store, settings
    // and clock.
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
    p->store = std::make_unique<DraftStore>(draftsPath, &p->clock);
    p->settings.setDefaultNoteType(NoteType::telephoneAttendance());
    const QString root = u"/matters/013456 - SMITH John - Estate of"_s;
    NoteDraft draft;
    // The same path is given to the matter context below, which ties the draft to the matter being
    // opened.
    draft.contextSavePath = root;
    draft.noteTypeID = NoteType::telephoneAttendance().id();
    draft.bodyText = u"Recovered."_s;
    draft.customDate = p->clock.now();
    draft.updatedAt = p->clock.now();
    // The draft must be in the store before the session is constructed from it. A failed save is
    // reported by the expectation, but building continues.
    EXPECT_TRUE(p->store->saveDraftNow(draft));
    p->session = std::make_unique<NotePanelSession>(MatterContext(QUrl::fromLocalFile(root), QUrl::fromLocalFile(root),
                                                                  u"013456"_s, u"SMITH John"_s, u"Estate of"_s),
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
    // The root is a raw pointer into p, so p travels with it; otherwise the view would be
    // destroyed on return.
    return BuiltWindow{p->view.get(), p};
}

} // namespace

// The builders run after this function has returned, so they capture the path, section and page
// number by value. The directory itself must last as long as the builders are used, because each
// panel build writes its draft there.
QList<QPair<QString, WindowBuilder>> everyWindow(const TempDir &dir)
{
    QList<QPair<QString, WindowBuilder>> windows;
    const QString draftsPath = dir.filePath(u"drafts.json"_s);
    windows.append({u"panel"_s, [draftsPath] { return buildPanel(draftsPath); }});

    for (const SettingsSection &section : SettingsSection::allCases()) {
        windows.append({u"settings "_s + section.title(), [section] {
                            struct Settings
                            {
                                // Precedes the controller so that it outlives it; the controller
                                // works with services taken from this harness.
                                quillane::testing::SettingsHarness harness;
                                std::unique_ptr<SettingsWindowController> controller;
                            };
                            auto s = std::make_shared<Settings>();
                            s->controller = std::make_unique<SettingsWindowController>(s->harness.services());
                            s->controller->showSection(section);
                            return BuiltWindow{s->controller->window(), s};
                        }});
    }

    // The number of pages is known only from a shown guide, so a temporary one is opened, counted
    // and destroyed before the builders are made.
    const int pages = [] {
        onboardingtest::OnboardingHarness h;
        OnboardingWindowController controller(h.services());
        controller.show([] {});
        return int(controller.view()->pages().size());
    }();
    for (int page = 0; page < pages; ++page) {
        // Labels count from 1 and goToPage() from 0: "guide page 1" opens page 0.
        windows.append({u"guide page %1"_s.arg(page + 1), [page] {
                            struct Guide
                            {
                                onboardingtest::OnboardingHarness harness;
                                std::unique_ptr<OnboardingWindowController> controller;
                            };
                            auto g = std::make_shared<Guide>();
                            // Reduced motion is set before the controller exists, so it already
                            // applies when the guide is shown and its page turned.
                            g->harness.accessibility.setReduceMotion(true);
                            g->controller = std::make_unique<OnboardingWindowController>(g->harness.services());
                            g->controller->show([] {});
                            g->controller->view()->goToPage(page);
                            return BuiltWindow{g->controller->window(), g};
                        }});
    }
    return windows;
}

PopupWatch::PopupWatch()
{
    // Polling by timer also works while an action is blocked in a menu's or dialog's own event
    // loop, since that loop still delivers timeouts. Closing the popup there lets the action
    // return.
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { closeOpen(); });
    m_timer.start();
}

// Called by the timer and directly by the walk. One call closes at most one popup and one modal
// window; others still open are left for later ticks. The seen flag is never cleared here, so it
// still answers after the popup has gone.
void PopupWatch::closeOpen()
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

} // namespace testsupport
