// The panel's assistant and dictation on a real X display, with the assistant talking to the stub
// model server over HTTP: Ctrl+Alt+S end to end, and how the menu, the review card, the error
// alert, the recording button and the tidy offer look (screenshots go to QUILLANE_SCREENSHOT_DIR).

#include "app/assistant/modelserver/HttpLanguageModelClient.h"
#include "app/panel/NoteCreationPanel.h"
#include "app/panel/NoteCreationPanelView.h"
#include "app/panel/NotePanelSession.h"
#include "app/settings/AppSettings.h"
#include "app/storage/DraftStore.h"
#include "app/widgets/StatusLabel.h"
#include "tests/app/assistant/FakeAudioInput.h"
#include "tests/app/assistant/FakeSpeechEngine.h"
#include "tests/app/panel/FakeNoteFolderLister.h"
#include "tests/support/StubModelServerProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include "VellumcraftUI/FormattingTextView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;
using testsupport::waitUntil;

// Builds a canned stub reply with status 200. The content is serialised to a compact JSON string
// first, because a chat completion carries the model's words as text in
// choices[0].message.content; a summary therefore arrives as JSON inside a JSON string, and the
// client has to parse twice.
QJsonObject answer(const QJsonObject &content)
{
    const QJsonObject message{{"role", "assistant"},
                              {"content", QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact))}};
    return QJsonObject{
        {"status", 200},
        {"body", QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", message}, {"finish_reason", "stop"}}}}}}};
}

// Grabs from the screen instead of rendering the widget, so that a menu, which is a window of its
// own, appears in the same picture. The grab is checked on every run, but a file is written only
// when the folder variable is set.
void screenshot(const QString &name, QWidget *window, QWidget *popup = nullptr)
{
    QCoreApplication::processEvents();
    // Leaves 8 pixels around the frame on each side: a frame of 580 by 640 is grabbed as 596 by
    // 656.
    QRect area = window->frameGeometry().adjusted(-8, -8, 8, 8);
    if (popup)
        area = area.united(popup->frameGeometry().adjusted(-8, -8, 8, 8));
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                      area.height());
    EXPECT_FALSE(shot.isNull());
    const QString folder = qEnvironmentVariable("QUILLANE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        shot.save(QDir(folder).filePath(name));
    }
}

// The condition is never true, so this waits out the full time and ignores the result. It gives
// the window time to finish painting before a screenshot.
void settle(int ms = 150)
{
    waitUntil([] { return false; }, ms);
}

// A panel for a matter on screen, over the assistant (and the dictation, when given) of the test.
struct PanelOnScreen
{
    // The view is handed the address of the test's own assistant, so the assistant must be
    // declared before this object and outlive it. Without a dictation factory the default controls
    // keep theirs.
    explicit PanelOnScreen(NoteAssistant &assistant,
                           std::function<std::unique_ptr<DictationController>()> dictation = {})
    {
        NoteCreationPanel::Services services;
        services.settings = &settings;
        services.clock = &clock;
        services.lister = std::make_shared<FakeNoteFolderLister>();
        services.listSubfolders = [](const QUrl &) { return QList<QUrl>{}; };
        panel = std::make_unique<NoteCreationPanel>(std::nullopt, session, services);
        NoteCreationPanelView::Controls controls = NoteCreationPanelView::defaultControls();
        controls.assistant = [&assistant] { return &assistant; };
        if (dictation)
            controls.dictation = std::move(dictation);
        view = std::make_unique<NoteCreationPanelView>(*panel, controls);
        view->resize(580, 640);
        view->move(200, 100);
        view->show();
        view->activateWindow();
    }

    // The order of these members matters: the store needs the directory and the clock, the
    // settings need the defaults, and the session needs the store. Destruction runs the other way,
    // so nothing is left pointing at a member already gone.
    testsupport::TempDir dir;
    FakeClock clock{QDateTime(QDate(2026, 1, 8), QTime(10, 42, 37))};
    DraftStore store{dir.filePath(u"drafts.json"_s), &clock};
    FakePreferenceStore defaults;
    AppSettings settings{defaults, nullptr};
    NotePanelSession session{MatterContext(QUrl::fromLocalFile(u"/matters/013456 - SMITH John - Estate of"_s),
                                           QUrl::fromLocalFile(u"/matters/013456 - SMITH John - Estate of"_s),
                                           u"013456"_s, u"SMITH John"_s, u"Estate of"_s),
                             std::nullopt, NotePanelPrefill{}, store};
    std::unique_ptr<NoteCreationPanel> panel;
    // Declared after the panel it refers to, so it is destroyed first.
    std::unique_ptr<NoteCreationPanelView> view;
};

TEST(PanelAssistantOnScreen, CtrlAltSOverHttpAndHowItLooks)
{
    const QJsonObject suggestion{{"summary", "Telephone call with Jane re settlement date"},
                                 {"noteType", "Telephone Attendance"},
                                 {"durationMinutes", 12},
                                 {"attendees", QJsonArray{}},
                                 {"counterparty", "Jane Smith"},
                                 {"callDirection", "outgoing"}};
    // Differs from the first suggestion in summary and note type, so that applying it would
    // overwrite what the first one filled in.
    QJsonObject second = suggestion;
    second["summary"] = "Call with Jane Smith re settlement and contract";
    second["noteType"] = "Advice Note";
    // The completions are used up in the order the test asks for them: the first suggestion, the
    // one for the review card, the busy answer, then the tidied text. An extra request anywhere in
    // the test would shift all the later answers.
    testsupport::StubModelServerProcess stub(
        QStringLiteral(QUILLANE_STUB_MODEL_SERVER),
        QJsonObject{
            {"models",
             QJsonArray{QJsonObject{{"status", 200},
                                    {"body", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "local"}}}}}}}}},
            {"completions",
             QJsonArray{answer(suggestion), answer(second),
                        QJsonObject{{"status", 429}, {"body", QJsonObject{{"error", QJsonObject{{"type", "busy"}}}}}},
                        answer(QJsonObject{{"text", "The settlement date is Friday."}})}}});
    ASSERT_TRUE(stub.isRunning());

    HttpLanguageModelClient client(
        [&] {
            return HttpLanguageModelClient::Configuration{stub.baseURL(), QString(), QString()};
        },
        nullptr);
    NoteAssistant assistant(client, [] { return AIComputePolicy(AIComputePolicy::preferOnDevice); });
    // Availability is found out by asking the server, so it is waited for before the panel is
    // built.
    ASSERT_TRUE(waitUntil([&] { return assistant.availability().isAvailable(); }, 10000));
    FakeSpeechEngine engine;
    // Shared between the test and whatever input the factory makes later, so the test can push
    // samples into a microphone it never holds itself.
    auto mic = std::make_shared<FakeAudioInput::Shared>();

    PanelOnScreen onScreen(assistant, [&] {
        return std::make_unique<DictationController>(
            engine, [mic] { return std::make_unique<FakeAudioInput>(mic); }, TimerFactory::system(),
            [] { return QLocale(QLocale::English, QLocale::Australia); });
    });
    NoteCreationPanel &panel = *onScreen.panel;
    NoteCreationPanelView &view = *onScreen.view;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto *body = qobject_cast<FormattingTextView *>(view.bodyTextView());
    ASSERT_TRUE(body);
    PanelAssistantControls &assistantControls = *view.assistantControls();
    ASSERT_TRUE(waitUntil([&] { return view.assistantButton()->isVisible(); }));

    // Ctrl+Alt+S: description and type filled from the model server's answer.
    body->setFocus();
    QTest::keyClicks(body, u"Rang Jane re settlement date, she will confirm Friday. 12 min."_s);
    QTest::keyClick(body, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    // The panel starts without a prefill, so a description that is no longer empty means the
    // answer has arrived.
    ASSERT_TRUE(waitUntil([&] { return !panel.noteDescription().isEmpty(); }, 10000));
    EXPECT_EQ(panel.noteDescription(), u"Telephone call with Jane re settlement date"_s);
    EXPECT_EQ(panel.selectedNoteType(), NoteType::telephoneAttendance());
    EXPECT_EQ(panel.counterparty(), u"Jane Smith"_s);
    // The last request recorded is the completion just answered, not the earlier look at the
    // models. Its body is kept as text and parsed here; the message at index 1 must carry what was
    // typed.
    const QJsonObject sent = QJsonDocument::fromJson(stub.requests().last().value("body").toString().toUtf8()).object();
    EXPECT_TRUE(sent.value("messages").toArray().at(1).toObject().value("content").toString().contains(u"Rang Jane"_s));
    settle();
    screenshot(u"assistant-suggested.png"_s, &view);

    // The menu.
    QMenu *menu = assistantControls.assistantMenu();
    // Unlike exec(), popup() returns at once, so the test can go on to take the picture. The menu
    // is placed at the button's bottom left corner.
    menu->popup(view.assistantButton()->mapToGlobal(QPoint(0, view.assistantButton()->height())));
    settle(300);
    screenshot(u"assistant-menu.png"_s, &view, menu);
    EXPECT_EQ(menu->actions().last()->text(), u"Runs on this computer"_s);
    menu->hide();

    // A second suggestion would replace what is there: the review card asks.
    QTest::keyClick(body, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    // The first suggestion already filled the fields, so this one is held as pending instead of
    // being applied.
    ASSERT_TRUE(waitUntil([&] { return assistantControls.actions().pendingSuggestion().has_value(); }, 10000));
    settle(300);
    screenshot(u"assistant-review-card.png"_s, &view);
    // Hiding the card also drops the pending suggestion, so the next request starts with nothing
    // waiting.
    assistantControls.reviewCard()->hide();
    EXPECT_FALSE(assistantControls.actions().pendingSuggestion());

    // A busy server: said under the body, the keyboard left in the body.
    QTest::keyClick(body, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return assistantControls.errorStatus()->isVisible(); }, 10000));
    EXPECT_EQ(assistantControls.errorStatusLabel()->text(), u"The assistant is busy. Try again in a moment."_s);
    settle(300);
    EXPECT_EQ(QApplication::focusWidget(), body);
    screenshot(u"assistant-error-status.png"_s, &view);
    QTest::mouseClick(assistantControls.errorDismissButton(), Qt::LeftButton);
    settle();

    // Dictation: the recording button, then the tidy offer.
    body->setFocus();
    // An empty selection at the end of the text puts the caret there, so the dictated words land
    // last and the endsWith check below can hold.
    body->setSelectedRange({int(body->string().size()), 0});
    DictationController &dictation = *assistantControls.dictation();
    dictation.toggle();
    ASSERT_TRUE(waitUntil([&] { return dictation.state().kind == DictationController::State::recording; }));
    // 4096 samples at 16000 a second in one channel make 0.256 seconds of sound at a constant
    // level.
    mic->push(AudioBuffer{{16000, 1}, std::vector<float>(4096, 0.1f)});
    engine.say(u"um the settlement date is friday"_s, false);
    settle();
    screenshot(u"dictation-recording.png"_s, &view);
    engine.say(u"um the settlement date is friday"_s, true);
    // The same call that started the recording now stops it; the tidy offer is looked for only
    // once the state is idle again.
    dictation.toggle();
    ASSERT_TRUE(waitUntil([&] { return dictation.state().kind == DictationController::State::idle; }));
    ASSERT_TRUE(waitUntil([&] { return assistantControls.tidyOffer()->isVisible(); }));
    settle();
    screenshot(u"dictation-tidy-offer.png"_s, &view);
    QTest::mouseClick(assistantControls.tidyButton(), Qt::LeftButton);
    // The fourth canned completion replaces the dictated words, "um" included.
    ASSERT_TRUE(waitUntil([&] { return body->string().endsWith(u"The settlement date is Friday."_s); }, 10000));
    EXPECT_FALSE(assistantControls.tidyOffer()->isVisible());
}

// The model server is started after the panel opened, as a user does on reading the menu: a click
// on ✦ asks the server again, and the open menu offers the assistant.
TEST(PanelAssistantOnScreen, AServerStartedAfterThePanelIsFoundWhenTheMenuOpens)
{
    ASSERT_TRUE(x11test::waitForWindowManager());
    // The port is picked before anything listens on it: the client is pointed at it now, and the
    // stub is started on the same one later.
    const int port = testsupport::StubModelServerProcess::freePort();
    HttpLanguageModelClient client(
        [port] {
            return HttpLanguageModelClient::Configuration{u"http://127.0.0.1:%1/v1"_s.arg(port), QString(), QString()};
        },
        nullptr);
    NoteAssistant assistant(client, [] { return AIComputePolicy(AIComputePolicy::preferOnDevice); });

    PanelOnScreen onScreen(assistant);
    NoteCreationPanelView &view = *onScreen.view;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    const AssistantAvailability notRunning(AssistantAvailability::modelServerNotRunning);
    // Waits until the first look has failed. Otherwise a slow first look could find the server
    // started below, and the test would pass without the click asking again.
    ASSERT_TRUE(waitUntil([&] { return assistant.availability() == notRunning; }, 10000));
    QToolButton *button = view.assistantButton();
    ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }));

    // One answer for the models and none for completions, as this test only opens the menu.
    testsupport::StubModelServerProcess stub(
        QStringLiteral(QUILLANE_STUB_MODEL_SERVER),
        QJsonObject{{"models",
                     QJsonArray{QJsonObject{
                         {"status", 200}, {"body", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "local"}}}}}}}}},
                    {"completions", QJsonArray{}}},
        QString(), QString(), port);
    ASSERT_TRUE(stub.isRunning());

    // The click opens the menu in a loop of its own; what it lists is read from inside that loop.
    QMenu *menu = view.assistantControls()->assistantMenu();
    QStringList listed;
    QElapsedTimer open;
    QTimer watch;
    // Runs every 50 ms, also inside the menu's own loop, where the code after the click may not
    // get a turn.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!menu->isVisible())
            return;
        // The clock starts at the first tick that sees the menu open, so the 8 seconds below leave
        // out the time the click takes.
        if (!open.isValid())
            open.start();
        // Read afresh on each tick, because the entries can change while the menu is open.
        listed.clear();
        for (QAction *action : menu->actions())
            listed << action->text();
        // value(0) gives an empty string for an empty list, so a menu without entries is just
        // looked at again. After 8 seconds the watch gives up, and the expectation below then
        // prints what was listed.
        if (listed.value(0).startsWith(u"Suggest Description"_s) || open.elapsed() > 8000) {
            screenshot(u"assistant-menu-after-server-start.png"_s, &view, menu);
            // Hiding the menu ends its loop, and stopping the timer is what the wait below looks
            // for.
            menu->hide();
            watch.stop();
        }
    });
    watch.start(50);
    const QPoint at = button->mapToGlobal(button->rect().center());
    // A real click through the X server, at screen coordinates, takes the path a user's click
    // does.
    ASSERT_TRUE(
        x11test::xdotool({u"mousemove"_s, QString::number(at.x()), QString::number(at.y()), u"click"_s, u"1"_s}));
    ASSERT_TRUE(waitUntil([&] { return !watch.isActive(); }, 15000));
    EXPECT_TRUE(listed.value(0).startsWith(u"Suggest Description"_s)) << listed.join(u" | "_s).toStdString();
    // The look made before the start had no server to reach, so the single request is the one the
    // click caused.
    EXPECT_EQ(stub.requests().size(), 1);
}

} // namespace
