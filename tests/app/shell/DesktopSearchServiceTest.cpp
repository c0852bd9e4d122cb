#include "app/shell/DesktopSearchService.h"
#include "app/shell/NoteSearchContinuation.h"

#include "app/storage/SpotlightIndexer.h"
#include "platform/searchindex/SqliteSearchIndex.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// Calls the service as the desktop does, from another process, while this one keeps serving.
QString gdbusCall(const QString &method, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess gdbus;
    QStringList all{"call",          "--session",
                    "--dest",        QDBusConnection::sessionBus().baseService(),
                    "--object-path", DesktopSearchService::objectPath,
                    "--method",      method};
    all += arguments;
    gdbus.start("gdbus", all);
    testsupport::waitUntil([&] { return gdbus.state() == QProcess::NotRunning; }, 10000);
    if (exitCode)
        *exitCode = gdbus.exitCode();
    return QString::fromUtf8(gdbus.readAllStandardOutput() + gdbus.readAllStandardError()).trimmed();
}

class DesktopSearchServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        if (QStandardPaths::findExecutable("gdbus").isEmpty())
            GTEST_SKIP() << "gdbus is not installed";
        notePath = dir.writeFile(
            "013456 - SMITH John - Estate of/2026-01-08 01 Telephone Attendance - Call with agent.pdf", "%PDF-1.7\n");
        indexer = std::make_unique<SpotlightIndexer>(std::make_shared<SqliteSearchIndex>(dir.filePath("index.sqlite")));
        indexer->index(QUrl::fromLocalFile(notePath), "Telephone Attendance", QStringLiteral("013456"),
                       QStringLiteral("SMITH John"), "013456 SMITH John", QStringLiteral("Call with agent"),
                       "Rang the agent about the settlement date.", std::nullopt, std::nullopt,
                       QDateTime(QDate(2026, 1, 8), QTime(14, 30)));

        DesktopSearchService::Environment environment;
        environment.search = [this](const QString &text) { return indexer->search(text); };
        environment.activate = [this](const QString &identifier) {
            activated.append(identifier);
            return true;
        };
        service = std::make_unique<DesktopSearchService>(environment);
        ASSERT_TRUE(service->registerOn(QDBusConnection::sessionBus()));
    }
    void TearDown() override
    {
        if (service)
            QDBusConnection::sessionBus().unregisterObject(DesktopSearchService::objectPath);
    }

    testsupport::TempDir dir;
    QString notePath;
    std::unique_ptr<SpotlightIndexer> indexer;
    std::unique_ptr<DesktopSearchService> service;
    QStringList activated;
};

} // namespace

TEST_F(DesktopSearchServiceTest, GnomeShellFindsDescribesAndActivatesTheSavedNote)
{
    EXPECT_EQ(gdbusCall("org.gnome.Shell.SearchProvider2.GetInitialResultSet", {"['smith']"}),
              "(['" + notePath + "'],)");
    EXPECT_EQ(gdbusCall("org.gnome.Shell.SearchProvider2.GetSubsearchResultSet", {"@as []", "['smith', 'agent']"}),
              "(['" + notePath + "'],)");
    EXPECT_EQ(gdbusCall("org.gnome.Shell.SearchProvider2.GetInitialResultSet", {"['jones']"}), "(@as [],)");

    gdbusCall("org.gnome.Shell.SearchProvider2.GetInitialResultSet", {"['smith']"});
    const QString metas = gdbusCall("org.gnome.Shell.SearchProvider2.GetResultMetas",
                                    {"['" + notePath + "', '/etc/passwd']"});
    EXPECT_TRUE(metas.contains("'name': <'013456 SMITH John — Telephone Attendance — Call with agent'>"))
        << metas.toStdString();
    EXPECT_TRUE(metas.contains("'description': <'8 Jan 2026'>")) << metas.toStdString();
    EXPECT_FALSE(metas.contains("passwd")) << metas.toStdString();

    gdbusCall("org.gnome.Shell.SearchProvider2.ActivateResult", {notePath, "['smith']", "0"});
    EXPECT_EQ(activated, QStringList{notePath});

    // What activation may open: the notes the index holds, nothing else.
    EXPECT_TRUE(indexer->isIndexedNote(QUrl::fromLocalFile(notePath)));
    EXPECT_FALSE(indexer->isIndexedNote(QUrl::fromLocalFile("/etc/passwd")));
}

TEST_F(DesktopSearchServiceTest, KRunnerMatchesAndRunsTheSavedNote)
{
    const QString matches = gdbusCall("org.kde.krunner1.Match", {"smith agent"});
    EXPECT_EQ(matches, "([('" + notePath
                           + "', '013456 SMITH John — Telephone Attendance — Call with agent', 'application-pdf', 70, "
                             "1.0, {'subtext': <'8 Jan 2026'>})],)");
    EXPECT_EQ(gdbusCall("org.kde.krunner1.Actions", {}), "(@a(sss) [],)");
    gdbusCall("org.kde.krunner1.Run", {notePath, ""});
    EXPECT_EQ(activated, QStringList{notePath});
}

TEST_F(DesktopSearchServiceTest, WrongArgumentTypesAreRefused)
{
    // dbus-send sends the types as written, without first reading the interface as gdbus does.
    const QString dest = QDBusConnection::sessionBus().baseService();
    const QString path = DesktopSearchService::objectPath;
    const QList<QStringList> calls{
        {"org.gnome.Shell.SearchProvider2.GetInitialResultSet", "int32:42"},
        {"org.gnome.Shell.SearchProvider2.ActivateResult", "string:" + notePath},
        {"org.kde.krunner1.Run", "int32:1", "string:x"},
        {"org.kde.krunner1.Match"},
    };
    for (const QStringList &call : calls) {
        QProcess send;
        send.start("dbus-send", QStringList{"--session", "--print-reply", "--dest=" + dest, path} + call);
        testsupport::waitUntil([&] { return send.state() == QProcess::NotRunning; }, 10000);
        const QString answer = QString::fromUtf8(send.readAllStandardError());
        EXPECT_NE(send.exitCode(), 0) << call.join(' ').toStdString();
        EXPECT_TRUE(answer.contains("InvalidArgs")) << answer.toStdString();
    }
    EXPECT_TRUE(activated.isEmpty());
}

TEST(NoteSearchContinuation, OpensOnlyIndexedRegularNoteFiles)
{
    testsupport::TempDir dir;
    const QString note = dir.writeFile("matter/2026-01-08 01 File Note.pdf", "%PDF");
    const QString markdown = dir.writeFile("matter/2026-01-08 02 File Note.md", "# Note");
    const QString script = dir.writeFile("matter/run.sh", "#!/bin/sh");
    dir.mkdir("matter/folder.pdf");
    QFile::link(note, dir.filePath("matter/link.pdf"));
    const QString goneInFolder = dir.filePath("matter/2026-01-08 03 File Note.pdf");
    const QString goneWithFolder = dir.filePath("other/2026-01-08 01 File Note.pdf");

    QStringList indexed{
        note,         markdown,      script, dir.filePath("matter/folder.pdf"), dir.filePath("matter/link.pdf"),
        goneInFolder, goneWithFolder};
    QStringList log;
    bool openSucceeds = true;
    NoteSearchContinuation::Environment environment;
    environment.isIndexedNote = [&](const QString &path) { return indexed.contains(path); };
    environment.openFile = [&](const QUrl &url) {
        log << "open " + url.toLocalFile();
        return openSucceeds;
    };
    environment.revealFile = [&](const QUrl &url) { log << "reveal " + url.toLocalFile(); };
    environment.revealFolder = [&](const QUrl &url) { log << "folder " + url.toLocalFile(); };
    environment.showFailureToast = [&](const QString &message) { log << "toast " + message; };

    struct Case
    {
        QString identifier;
        bool handled;
        QStringList expected;
    } cases[] = {
        {note, true, {"open " + note}},
        {markdown, true, {"open " + markdown}},
        {"relative/path.pdf", false, {}},
        {"/etc/passwd", false, {}},
        {"/tmp/not-indexed.pdf", false, {}},
        {script, false, {}},
        {dir.filePath("matter/folder.pdf"), false, {}},
        {dir.filePath("matter/link.pdf"), false, {}},
        {goneInFolder,
         true,
         {"folder " + dir.filePath("matter"),
          "toast This note's file has been moved or deleted. Showing the folder it was saved in."}},
        {goneWithFolder, true, {"toast Can't find this note's file — it may have been renamed or moved."}},
    };
    for (const Case &c : cases) {
        log.clear();
        EXPECT_EQ(NoteSearchContinuation::continueSearchResult(c.identifier, environment), c.handled)
            << c.identifier.toStdString();
        EXPECT_EQ(log, c.expected) << c.identifier.toStdString();
    }

    openSucceeds = false;
    log.clear();
    EXPECT_TRUE(NoteSearchContinuation::continueSearchResult(note, environment));
    EXPECT_EQ(log, (QStringList{"open " + note, "reveal " + note}));
}
