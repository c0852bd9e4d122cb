// Ctrl+Return with the description left to the assistant, against a model server on this computer
// that misbehaves: the note is written, with every word typed, whatever the server does.

#include "app/assistant/modelserver/HttpLanguageModelClient.h"
#include "app/panel/FileNoteSaver.h"
#include "app/panel/NoteCreationWindowController.h"
#include "app/panel/NotePanelContent.h"
#include "app/panel/NotePanelSession.h"
#include "app/panel/NotePanelWindow.h"
#include "app/panel/RunningSaves.h"
#include "app/settings/AppSettings.h"
#include "app/storage/DraftStore.h"
#include "app/toast/NotificationWindowController.h"
#include "tests/app/panel/FakeNoteFolderLister.h"
#include "tests/app/panel/PanelFakes.h"
#include "tests/app/toast/FakeWindowFader.h"
#include "tests/support/StubModelServerProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeAccessibilitySettings.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;

// One row of the parameterised test. Its stub still answers the request for models normally, so
// the assistant counts as available, and misbehaves just when the description is asked for.
struct Misbehaviour
{
    const char *name;
    QJsonObject completion; // the stub's answer to every chat-completions request
};

// A well-formed answer up to the model's words, which are left to `content`.
QByteArray completionAround(const QByteArray &content)
{
    // The content goes in as it is, unescaped, so it has to be a complete JSON value with its own
    // quotation marks. The tail closes message, choice, array and object in turn.
    return R"({"choices":[{"finish_reason":"stop","message":{"role":"assistant","content":)" + content + "}}]}";
}

QByteArray deeplyNested(int depth)
{
    // The brackets balance, so depth 3 gives [[[]]] and the text stays valid JSON; depth is its
    // one difficulty. At 100,000 it is still just 200,000 bytes.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

std::vector<Misbehaviour> misbehaviours()
{
    // JSON inside JSON: the outer quotes make it the message's content string, and decoding that
    // once yields {"text":"Telephone call with Jane re settlement"}, the suggestion itself.
    const QByteArray description = R"("{\"text\":\"Telephone call with Jane re settlement\"}")";
    // The announced length, 2147483648, is one more than a signed 32-bit integer can hold. The
    // invalid UTF-8 travels as Base64 because the stub's script is JSON, whose strings are Unicode
    // text and can't carry bytes such as FF FE. The redirect leads to a chat-completions path, so
    // a client that follows it may be sent round again.
    return {
        {"answers slowly in chunks",
         QJsonObject{{"status", 200}, {"trickleMs", 50}, {"body", QString::fromUtf8(completionAround(description))}}},
        {"announces 2 GB", QJsonObject{{"status", 200}, {"trickleMs", 50}, {"announcedLength", 2147483648.0}}},
        {"sends invalid UTF-8",
         QJsonObject{{"status", 200},
                     {"bodyBase64", QString::fromLatin1(
                                        completionAround("\"\xff\xfe{\\\"text\\\":\\\"\xc3\x28\\\"}\"").toBase64())}}},
        {"sends 100,000-deep JSON", QJsonObject{{"status", 200}, {"body", QString::fromLatin1(deeplyNested(100'000))}}},
        {"sends 100,000-deep JSON as the model's words",
         QJsonObject{{"status", 200},
                     {"body", QString::fromLatin1(completionAround('"' + deeplyNested(100'000) + '"'))}}},
        {"redirects", QJsonObject{{"status", 307}, {"headers", QJsonObject{{"Location", "/v1/chat/completions"}}}}},
        {"answers garbage", QJsonObject{{"raw", "\x16\x03\x01 not HTTP at all \x7f\r\n\r\n\x01\x02"}}},
    };
}

// A model server on this computer that offers one model and gives every description request the
// completion named, and the assistant that asks it.
struct ServedAssistant
{
    explicit ServedAssistant(const QJsonObject &completion)
        : stub(QStringLiteral(QUILLANE_STUB_MODEL_SERVER),
               QJsonObject{{"models", QJsonArray{QJsonObject{
                                          {"status", 200},
                                          {"body", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "local"}}}}}}}}},
                           {"completions", QJsonArray{completion}}})
        , client(
              [this] {
                  // The lambda holds this, so a ServedAssistant has to stay where it was built and
                  // not be copied or moved.
                  return HttpLanguageModelClient::Configuration{stub.baseURL(), QString(), QString()};
              },
              nullptr)
        , assistant(client, [] { return AIComputePolicy(AIComputePolicy::preferOnDevice); })
    {
    }
    // Order matters: the client's configuration reads the stub and the assistant is built on the
    // client, so they are made in this order and destroyed in reverse.
    testsupport::StubModelServerProcess stub;
    HttpLanguageModelClient client;
    NoteAssistant assistant;
};

// Joins a real panel window, draft store and FileNoteSaver to a temporary matter folder, with
// fakes for dialogs, toast timers and fading. The parameter exists in a TEST_P; a TEST_F on this
// class must not call GetParam().
class PanelAssistantServerTest : public ::testing::TestWithParam<Misbehaviour>
{
protected:
    PanelAssistantServerTest()
    {
        matterPath = dir.mkdir(u"013456 - SMITH John - Estate of"_s);
        // With this on, saving a note that has no description first asks the assistant for one,
        // which is how Ctrl+Return reaches the model server.
        settings.setAutoFillDescription(true);
        settings.setOutputFormat(OutputFormat::markdown);
        NotificationWindowController::Environment env;
        env.timers = &toastTimers;
        env.fader = &fader;
        env.accessibility = &accessibility;
        toasts = std::make_unique<NotificationWindowController>(env);
    }

    ~PanelAssistantServerTest() override
    {
        // A save may outlast the test body. Waiting up to ten seconds for it, before the window
        // and then the members go, keeps it from writing into a temporary folder that is being
        // removed.
        RunningSaves::shared().waitForRunningSaves(QDeadlineTimer(10000));
        controller.reset();
    }

    std::unique_ptr<NoteCreationWindowController> openPanel(NoteAssistant &assistant)
    {
        NoteCreationPanel::Services panelServices;
        panelServices.settings = &settings;
        panelServices.lister = std::make_shared<FakeNoteFolderLister>();
        panelServices.listSubfolders = [](const QUrl &) { return QList<QUrl>{}; };
        NoteCreationPanelView::Controls controls = NoteCreationPanelView::defaultControls();
        controls.assistant = [&assistant] { return &assistant; };

        NoteCreationWindowController::Services services;
        services.panelFactory = NotePanelContent::factory(panelServices, controls);
        services.settings = &settings;
        services.draftStore = &drafts;
        services.saver = &FileNoteSaver::shared();
        services.dialogs = &dialogs;
        services.toasts = toasts.get();
        services.pointerPosition = [] { return QPoint(300, 100); };
        services.canGrantFolderAccess = [] { return false; };
        auto opened = std::make_unique<NoteCreationWindowController>(services);
        opened->setResizeAnimationMs(0);
        const MatterContext context(QUrl::fromLocalFile(matterPath), QUrl::fromLocalFile(matterPath), u"013456"_s,
                                    u"SMITH John"_s, u"Estate of"_s);
        opened->show(context, std::nullopt, NotePanelPrefill{}, {});
        return opened;
    }

    // The text of the first Markdown note in the matter folder, if there is one yet.
    std::optional<QString> savedNote() const
    {
        const QStringList notes = QDir(matterPath).entryList({u"*.md"_s}, QDir::Files);
        if (notes.isEmpty())
            return std::nullopt;
        QFile f(QDir(matterPath).filePath(notes.first()));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(f.readAll());
    }

    // Declared ahead of what depends on it: drafts needs a path inside dir as well as the clock,
    // settings needs defaults, and the toast timers need the clock. Members are initialised in
    // this order and destroyed in reverse.
    testsupport::TempDir dir;
    QString matterPath;
    FakePreferenceStore defaults;
    AppSettings settings{defaults, nullptr};
    FakeClock clock{QDateTime(QDate(2026, 1, 8), QTime(10, 42, 37))};
    DraftStore drafts{dir.filePath(u"drafts.json"_s), &clock};
    FakePanelDialogs dialogs;
    FakeTimerFactory toastTimers{clock};
    FakeWindowFader fader;
    FakeAccessibilitySettings accessibility;
    std::unique_ptr<NotificationWindowController> toasts;
    std::unique_ptr<NoteCreationWindowController> controller;
};

TEST_P(PanelAssistantServerTest, CtrlReturnSavesEveryTypedWordWithinFiveSeconds)
{
    ServedAssistant served(GetParam().completion);
    testsupport::StubModelServerProcess &stub = served.stub;
    NoteAssistant &assistant = served.assistant;
    ASSERT_TRUE(stub.isRunning());
    // The stub is a separate process, so the first answer about availability takes real time. A
    // save begun before it might go through without asking the model.
    ASSERT_TRUE(testsupport::waitUntil([&] { return assistant.availability().isAvailable(); }, 10000));

    controller = openPanel(assistant);
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
    auto *content = qobject_cast<NotePanelContent *>(controller->panelContent());
    ASSERT_TRUE(content);
    QWidget *body = content->view().bodyTextView();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == body; }));

    const QString typed = u"Rang Jane about the settlement date; she will confirm on Friday with the agent."_s;
    QTest::keyClicks(body, typed);
    // Settles that no key was lost on the way in, so a word missing from the file was lost by the
    // save.
    ASSERT_EQ(content->panel().bodyText(), typed);
    QElapsedTimer sinceSave;
    sinceSave.start();
    QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
    std::optional<QString> note;
    // Polls for 15 seconds although 5 is the limit, so a slow save fails on the elapsed time and
    // still has its text checked, while no save at all fails as such. The lambda keeps the last
    // result in note.
    testsupport::waitUntil([&] { return (note = savedNote()).has_value(); }, 15000);
    const qint64 elapsedMs = sinceSave.elapsed();
    ASSERT_TRUE(note) << "no note saved";
    EXPECT_LT(elapsedMs, 5000);
    EXPECT_TRUE(note->contains(typed)) << note->toStdString();
    const QList<QJsonObject> requests = stub.requests();
    // Guards against an empty pass: a save that skipped the assistant could meet the expectations
    // above without ever meeting the misbehaviour.
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const QJsonObject &r) {
        return r.value("path").toString().endsWith(u"/chat/completions"_s);
    })) << "the description was asked for";
}

// A model that sets its full stop off with a blank: the description the note is saved with has
// neither, as the panel shows it and the file is named after it.
TEST_F(PanelAssistantServerTest, ADescriptionEndingInABlankAndAFullStopIsSavedWithoutThem)
{
    ServedAssistant served(QJsonObject{
        {"status", 200}, {"body", QString::fromUtf8(completionAround(R"("{\"text\":\"Meot  taht  oes .\"}")"))}});
    NoteAssistant &assistant = served.assistant;
    ASSERT_TRUE(served.stub.isRunning());
    ASSERT_TRUE(testsupport::waitUntil([&] { return assistant.availability().isAvailable(); }, 10000));

    controller = openPanel(assistant);
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
    auto *content = qobject_cast<NotePanelContent *>(controller->panelContent());
    ASSERT_TRUE(content);
    QStringList described;
    NoteCreationPanel &panel = content->panel();
    QObject::connect(&panel, &NoteCreationPanel::noteDescriptionChanged, &panel,
                     [&] { described.append(panel.noteDescription()); });
    QWidget *body = content->view().bodyTextView();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == body; }));
    QTest::keyClicks(body, u"Met the agent about the lease; she will send the new terms on Friday."_s);
    QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return savedNote().has_value(); }, 15000)) << "no note saved";
    // The list holds each value the description changed to, so a single entry shows it was set
    // once and already trimmed; setting "Meot  taht  oes ." first and cleaning it afterwards would
    // leave two. The double blanks inside the text stay.
    EXPECT_EQ(described, QStringList{u"Meot  taht  oes"_s});
    const QString name = QDir(matterPath).entryList({u"*.md"_s}, QDir::Files).value(0);
    EXPECT_TRUE(name.endsWith(u" File Note - Meot  taht  oes.md"_s)) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(MisbehavingServers, PanelAssistantServerTest, ::testing::ValuesIn(misbehaviours()),
                         [](const ::testing::TestParamInfo<Misbehaviour> &info) {
                             std::string name;
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so "announces 2 GB" becomes announces2GB. Two rows must still
                             // differ after this. The cast is needed because isalnum is undefined
                             // for a negative char.
                             for (const char *c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

} // namespace
