/*
 * Checks what DesktopIntegration writes for file managers, the desktop and the session bus, inside
 * a temporary home that each test gets afresh. Where it can, it runs the result instead of
 * comparing text: installed scripts and command lines are executed with a recording helper, and
 * the arguments that helper saw are compared with those expected. Other tests install repeatedly
 * over files already there, to show that the user's own content survives and that a repeat changes
 * nothing. The last one asks the system's own MIME tools which program opens a folder.
 */
#include "app/desktop/DesktopIntegration.h"
#include "platform/desktop/DesktopEntry.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillane;

namespace {

// Gives the permission bits, such as 0600, with the file type masked off, or -1 when the path
// cannot be read by stat. As stat follows links, a link reports its target's mode.
int modeOf(const QString &path)
{
    struct stat st
    {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A missing file and an empty one both give an empty string, so tests that care about the
// difference check QFile::exists as well.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Thunar's <command> texts, keyed by unique-id.
QMap<QString, QString> thunarCommands(const QString &xml)
{
    // A QMap sorts its keys, so tests list the expected ids in sorted order, not in file order. A
    // repeated id keeps just its last command, so keys() cannot show that an action was written
    // twice.
    QMap<QString, QString> commands;
    QXmlStreamReader reader(xml);
    QString id;
    QString command;
    // readNextStartElement returns false at an end tag as well as at the end of the document, so
    // atEnd decides when to stop. Without it the loop would end at the first closing tag.
    // Malformed XML also sets atEnd, which ends the loop with the actions gathered so far.
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == QLatin1String("unique-id"))
            id = reader.readElementText();
        else if (reader.isStartElement() && reader.name() == QLatin1String("command"))
            command = reader.readElementText();
        else if (reader.isEndElement() && reader.name() == QLatin1String("action"))
            commands.insert(id, command);
        else if (!reader.isStartElement())
            reader.readNext();
    }
    return commands;
}

class DesktopIntegrationTest : public ::testing::Test
{
protected:
    DesktopIntegrationTest()
    {
        // A helper at an awkward path that records the arguments it gets, one per line.
        helper = home.writeFile("it's a \"bin\" $dir/quillane-filemanager-helper",
                                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$RECORD\"\n");
        // The owner's execute bit is needed because the shell and the installed scripts start the
        // helper by its path.
        QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        templates = DesktopIntegration::loadTemplates(testsupport::sourcePath("../data"));
    }

    // Both program paths contain a space, so a missing quote in a written file splits them and
    // shows up in a test. The third folder, where linkCtl puts its link, is left empty here; the
    // test for that link builds its own object.
    DesktopIntegration integration() const
    {
        return DesktopIntegration({home.filePath("data"), home.filePath("config"), {}}, "/opt/Quillane App/quillane",
                                  helper, "/opt/Quillane App/quillanectl");
    }

    // Runs a shell command line and gives the arguments the helper received.
    QStringList run(const QString &program, const QStringList &args, const QMap<QString, QString> &env = {})
    {
        const QString record = home.filePath("record");
        // Removed first, so that a command which never reaches the helper gives an empty list and
        // not the arguments of the run before.
        QFile::remove(record);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The helper gets this through the shells and scripts in between, as each passes its
        // environment on.
        environment.insert("RECORD", record);
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home.path());
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // The helper ends each argument with a newline, so the split leaves an empty last part to
        // skip: "note\n--\n" gives "note" and "--". An empty argument would be skipped in the same
        // way, so run cannot show one.
        return readText(record).split('\n', Qt::SkipEmptyParts);
    }

    testsupport::TempDir home;
    QString helper;
    DesktopIntegration::Templates templates;
    const QSet<NewFileType> allKinds{NewFileType::textFile, NewFileType::markdownFile, NewFileType::richTextFile};
};

// Plays the part of each file manager in turn. The Nautilus, Nemo and Thunar commands are really
// run and must deliver the folder and the selection unchanged; the Dolphin line is only split by
// the desktop-entry rules.
TEST_F(DesktopIntegrationTest, EveryFileManagerCallsTheHelperWithTheRightArguments)
{
    ASSERT_FALSE(templates.isEmpty());
    const DesktopIntegration di = integration();
    ASSERT_TRUE(di.installFileManagerActions(templates, true, allKinds).ok());
    EXPECT_TRUE(di.fileManagerActionsInstalled());
    const auto actions = DesktopIntegration::actions(true, allKinds);
    // The note action comes first, followed by one action for each of the three kinds. The tests
    // pick actions by position, with text at 1 and markdown at 2, so a change of order breaks
    // them.
    ASSERT_EQ(actions.size(), 4);
    const auto &note = actions.at(0);
    const auto &markdown = actions.at(2);
    EXPECT_EQ(markdown.helperArguments, (QStringList{"new-file", "md"}));

    // These names hold spaces, both sorts of quote and a command substitution. If any quoting
    // fails, the shell splits the name or runs $(id), and the recorded arguments no longer match.
    const QString folder = "/m/013456 - O'Brien \"Jo\"";
    const QString selected = "a file $(id).txt";

    // Nautilus: a script, run in the folder shown with the selection as arguments.
    const QString script = di.nautilusScriptPath(note);
    EXPECT_TRUE(QFileInfo(script).isExecutable());
    EXPECT_EQ(run(script, {selected}, {{"NAUTILUS_SCRIPT_CURRENT_URI", "file:///m/x"}}),
              (QStringList{"note", "--folder", "file:///m/x", "--", selected}));

    // Nemo and Thunar hand the line to a shell after putting the quoted paths in.
    const QString quotedFolder = DesktopIntegration::shellQuote(folder);
    const QString quotedItem = DesktopIntegration::shellQuote(selected);
    const auto nemo = DesktopEntry::readGroup(readText(di.nemoActionPath(markdown)).toUtf8(), "Nemo Action");
    ASSERT_TRUE(nemo);
    QString nemoLine = nemo->value("Exec");
    // Nemo's codes for the folder and the selection are filled in by hand. Neither path contains a
    // percent sign, so the second replacement cannot touch what the first put in.
    nemoLine.replace("%P", quotedFolder).replace("%F", quotedItem);
    EXPECT_EQ(run("/bin/sh", {"-c", nemoLine}), (QStringList{"new-file", "md", "--folder", folder, "--", selected}));

    const auto thunar = thunarCommands(readText(di.thunarActionsPath()));
    ASSERT_TRUE(thunar.contains("quillane-note"));
    QString thunarLine = thunar.value("quillane-note");
    thunarLine.replace("%d", quotedFolder).replace("%F", quotedItem);
    EXPECT_EQ(run("/bin/sh", {"-c", thunarLine}), (QStringList{"note", "--folder", folder, "--", selected}));

    // Dolphin reads the Exec line by the desktop-entry rules; it needs the menu to be executable.
    const QString menu = di.dolphinMenuPath(note);
    EXPECT_TRUE(QFileInfo(menu).isExecutable());
    const auto dolphin = DesktopEntry::readGroup(readText(menu).toUtf8(), "Desktop Action quillane");
    ASSERT_TRUE(dolphin);
    // The helper's awkward path has to come back as one argument, and %F stays as it is because
    // splitExec does not fill in field codes. This line carries no --folder argument, unlike the
    // other three.
    EXPECT_EQ(DesktopEntry::splitExec(dolphin->value("Exec")), (QStringList{helper, "note", "--", "%F"}));
}

TEST_F(DesktopIntegrationTest, TurnedOffKindsLoseTheirActions)
{
    const DesktopIntegration di = integration();
    ASSERT_TRUE(di.installFileManagerActions(templates, true, allKinds).ok());
    // Installing again with fewer kinds has to delete the files that the first call wrote, not
    // merely leave them out.
    ASSERT_TRUE(di.installFileManagerActions(templates, true, {NewFileType::markdownFile}).ok());
    const auto all = DesktopIntegration::actions(true, allKinds);
    for (const auto &action : all) {
        const bool kept = action.id == "note" || action.id == "new-md";
        EXPECT_EQ(QFile::exists(di.nautilusScriptPath(action)), kept) << action.id.toStdString();
        EXPECT_EQ(QFile::exists(di.nemoActionPath(action)), kept) << action.id.toStdString();
        EXPECT_EQ(QFile::exists(di.dolphinMenuPath(action)), kept) << action.id.toStdString();
    }
    // In Thunar's list the ids carry the prefix "quillane-", so new-md is found as
    // quillane-new-md.
    EXPECT_EQ(thunarCommands(readText(di.thunarActionsPath())).keys(),
              (QStringList{"quillane-new-md", "quillane-note"}));

    // With the flag off, the new-file actions go even though all kinds are still passed. The note
    // action stays, and it alone is enough for the actions to count as installed.
    ASSERT_TRUE(di.installFileManagerActions(templates, false, allKinds).ok());
    EXPECT_EQ(thunarCommands(readText(di.thunarActionsPath())).keys(), QStringList{"quillane-note"});
    EXPECT_TRUE(di.fileManagerActionsInstalled());
}

TEST_F(DesktopIntegrationTest, ThunarKeepsTheUsersOwnActions)
{
    const QString users = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n"
                          "<action>\n\t<name>Open Terminal Here</name>\n\t<unique-id>1234-1</unique-id>\n"
                          "\t<command>exo-open --launch TerminalEmulator &amp;</command>\n</action>\n</actions>\n";
    const DesktopIntegration di = integration();
    home.writeFile("config/Thunar/uca.xml", users.toUtf8());
    ASSERT_TRUE(di.installFileManagerActions(templates, false, {}).ok());
    const QString once = readText(di.thunarActionsPath());
    // The second install finds our action already in the list. The whole text is compared because
    // a doubled action would not show in the map's keys.
    ASSERT_TRUE(di.installFileManagerActions(templates, false, {}).ok());
    EXPECT_EQ(readText(di.thunarActionsPath()), once);
    const auto commands = thunarCommands(once);
    EXPECT_EQ(commands.keys(), (QStringList{"1234-1", "quillane-note"}));
    // The file holds &amp; here, and the XML reader turns it back into a plain ampersand.
    EXPECT_EQ(commands.value("1234-1"), "exo-open --launch TerminalEmulator &");
    // Everything before the closing tag must be kept character for character, so ours may only be
    // added after the user's last action.
    EXPECT_TRUE(once.startsWith(users.left(users.indexOf("</actions>"))));
}

// A Qt message handler is a plain function pointer, so the lambda used as one cannot capture a
// local list. This static list is how it hands its messages to the test.
QStringList &loggedMessages()
{
    static QStringList messages;
    return messages;
}

// Nautilus shows scripts under their file names, so a user's own script can carry the name of one of
// ours; only a script with our marker inside is ever replaced or removed.
TEST_F(DesktopIntegrationTest, UsersOwnNautilusScriptsOfTheSameNameAreLeftAlone)
{
    const DesktopIntegration di = integration();
    const auto all = DesktopIntegration::actions(true, allKinds);
    const auto &note = all.at(0);
    const auto &text = all.at(1);
    const QByteArray users = "#!/bin/sh\n# my own\nexec gedit \"$@\"\n";
    const QString userNote = home.writeFile("data/nautilus/scripts/" + note.name, users);
    const QString userText = home.writeFile("data/nautilus/scripts/" + text.name, users);
    // Shows that the user's script lies exactly where ours would go. At any other path the test
    // would pass without a clash.
    ASSERT_EQ(userNote, di.nautilusScriptPath(note));

    loggedMessages().clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { loggedMessages().append(message); });
    ASSERT_TRUE(di.installFileManagerActions(templates, true, allKinds).ok());  // would replace both
    ASSERT_TRUE(di.installFileManagerActions(templates, false, allKinds).ok()); // would remove the text one
    // The handler applies to the whole process, so the earlier one goes back before the checks.
    qInstallMessageHandler(previous);

    EXPECT_EQ(readText(userNote), QString::fromUtf8(users));
    EXPECT_EQ(readText(userText), QString::fromUtf8(users));
    EXPECT_TRUE(std::any_of(loggedMessages().cbegin(), loggedMessages().cend(), [](const QString &m) {
        return m.contains("not Quillane's");
    })) << loggedMessages().join('\n').toStdString();
    EXPECT_FALSE(di.fileManagerActionsInstalled()) << "the user's script is not our action";

    // Ours come and go by their marker.
    QFile::remove(userNote);
    ASSERT_TRUE(di.installFileManagerActions(templates, false, allKinds).ok());
    EXPECT_TRUE(di.fileManagerActionsInstalled());
    QFile::remove(userText);
    ASSERT_TRUE(di.installFileManagerActions(templates, true, allKinds).ok());
    ASSERT_TRUE(QFile::exists(userText));
    ASSERT_TRUE(di.installFileManagerActions(templates, false, allKinds).ok());
    EXPECT_FALSE(QFile::exists(userText));
}

// Thunar writes an empty list as a self-closing root; ours go inside it, and a private file stays private.
TEST_F(DesktopIntegrationTest, ThunarListsWithAnEmptyRootStayValidAndKeepTheirMode)
{
    const DesktopIntegration di = integration();
    const QString header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Four ways to write an empty list: self-closing without and with a space, an attribute after
    // a line break with no XML declaration, and an open and close pair after a comment.
    for (const QString &empty :
         {header + "<actions/>\n", header + "<actions />", QString("<actions\n\tversion=\"1\"/>\n"),
          header + "<!-- kept -->\n<actions></actions>\n"}) {
        SCOPED_TRACE(empty.toStdString());
        const QString path = home.writeFile("config/Thunar/uca.xml", empty.toUtf8());
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        ASSERT_TRUE(di.installFileManagerActions(templates, false, {}).ok());
        const QString merged = readText(path);
        QXmlStreamReader xml(merged);
        // The reader reports an error only when it gets to it, so the whole document is read
        // before hasError is asked.
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << merged.toStdString();
        EXPECT_EQ(thunarCommands(merged).keys(), QStringList{"quillane-note"}) << merged.toStdString();
        // What stands before the root, such as the declaration and the comment, must be kept. In
        // the third case the root is at position 0, so the prefix is empty and this check holds
        // for any text.
        EXPECT_TRUE(merged.startsWith(empty.left(empty.indexOf("<actions"))));
        EXPECT_EQ(modeOf(path), 0600);

        // Unchanged on the next start, mode included.
        ASSERT_TRUE(di.installFileManagerActions(templates, false, {}).ok());
        EXPECT_EQ(readText(path), merged);
        EXPECT_EQ(modeOf(path), 0600);
    }
}

// A list that cannot be parsed makes the install report failure and keeps its bytes as they were.
// The other file managers are still served, as the Nemo action shows, but the actions as a whole
// do not count as installed.
TEST_F(DesktopIntegrationTest, AnUnreadableThunarListIsLeftAlone)
{
    const QByteArray broken = "<actions><action><name>half";
    home.writeFile("config/Thunar/uca.xml", broken);
    const DesktopIntegration di = integration();
    EXPECT_FALSE(di.installFileManagerActions(templates, false, {}).ok());
    EXPECT_EQ(readText(di.thunarActionsPath()).toUtf8(), broken);
    EXPECT_TRUE(QFile::exists(di.nemoActionPath(DesktopIntegration::actions(false, {}).first())));
    EXPECT_FALSE(di.fileManagerActionsInstalled());
    // Well-formed XML with a root other than actions is refused too.
    EXPECT_FALSE(DesktopIntegration::mergeThunarActions("<other/>", {}));
}

TEST_F(DesktopIntegrationTest, DesktopEntriesStartThisProgram)
{
    const DesktopIntegration di = integration();
    const auto first = di.installDesktopEntries(templates);
    ASSERT_TRUE(first.ok());
    // The value says whether anything was written, so it is true the first time and false when the
    // files already match.
    EXPECT_TRUE(first.value());
    EXPECT_FALSE(di.installDesktopEntries(templates).value()); // unchanged: not rewritten

    const auto app = DesktopEntry::readGroup(
        readText(di.applicationsPath() + "/com.quillane.Quillane.desktop").toUtf8(), "Desktop Entry");
    ASSERT_TRUE(app);
    // The space in the program's path must not split it: the result is two arguments, the path and
    // %u.
    EXPECT_EQ(DesktopEntry::splitExec(app->value("Exec")), (QStringList{"/opt/Quillane App/quillane", "%u"}));
    EXPECT_EQ(app->value("MimeType"), "x-scheme-handler/quillane;");
    const auto newNote = DesktopEntry::readGroup(
        readText(di.applicationsPath() + "/com.quillane.Quillane.desktop").toUtf8(), "Desktop Action new-file-note");
    ASSERT_TRUE(newNote);
    EXPECT_EQ(DesktopEntry::splitExec(newNote->value("Exec")), (QStringList{"/opt/Quillane App/quillanectl", "new"}));

    // The session bus starts this program for quillanectl.
    EXPECT_EQ(readText(home.filePath("data/dbus-1/services/com.quillane.Quillane.service")).toStdString(),
              "[D-BUS Service]\nName=com.quillane.Quillane\nExec='/opt/Quillane App/quillane'\n");
}

// quillanectl goes on the PATH through a link in the user's own programs' folder, which only ever
// replaces a link of its own.
TEST_F(DesktopIntegrationTest, LinksQuillanectlIntoTheUsersProgramsFolder)
{
    const QString ctl = home.writeFile("build/app/quillanectl/quillanectl", "#!/bin/sh\n");
    QFile::setPermissions(ctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString older = home.writeFile("old build/quillanectl", "#!/bin/sh\n");
    const DesktopIntegration di({home.filePath("data"), home.filePath("config"), home.filePath("bin")},
                                home.filePath("build/app/quillane"), helper, ctl);
    const QString link = home.filePath("bin/quillanectl");
    ASSERT_EQ(di.ctlLinkPath(), link);

    // The cases run in order in the same folder, and each starts from what the one before left.
    // "already linked" does nothing itself because it relies on the link made by "nothing there",
    // so the order matters.
    struct Case
    {
        const char *name;
        std::function<void()> before;
        bool changed;
        QString target; // empty: not a link
    };
    const Case cases[] = {
        {"nothing there", [] {}, true, ctl},
        {"already linked", [] {}, false, ctl},
        {"a link from an earlier build",
         [&] {
             // Removes the link and not the program it points to. QFile::link does not replace an
             // existing file, so the name must be free first.
             QFile::remove(link);
             QFile::link(older, link);
         },
         true, ctl},
        {"the user's own program",
         [&] {
             // The link has to go first, since opening this path for writing would follow it into
             // quillanectl itself.
             QFile::remove(link);
             home.writeFile("bin/quillanectl", "#!/bin/sh\necho mine\n");
         },
         false,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        const auto linked = di.linkCtl();
        ASSERT_TRUE(linked.ok()) << linked.error().toStdString();
        EXPECT_EQ(linked.value(), c.changed);
        // symLinkTarget is empty for an ordinary file, which is why the user's own program has an
        // empty target in the table.
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), c.target);
    }
    // The last case left the user's program here, so this shows that linkCtl kept its content and
    // not just its type.
    EXPECT_EQ(readText(link), "#!/bin/sh\necho mine\n");
}

TEST_F(DesktopIntegrationTest, FindsQuillanectlInstalledBesideTheProgramOrInItsBuildFolder)
{
    const auto executable = [this](const QString &relative) {
        const QString path = home.writeFile(relative, "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // Installed: beside the program.
    executable("usr/bin/quillanectl");
    EXPECT_EQ(DesktopIntegration::ctlPath(home.filePath("usr/bin")), home.filePath("usr/bin/quillanectl"));
    // Built and started from the build folder: in a folder of its own beside the program.
    executable("build/app/quillanectl/quillanectl");
    // Here build/app/quillanectl exists, but as a folder. It has the same name as the installed
    // program would, so the lookup must not accept it and has to go on to the file inside.
    EXPECT_EQ(DesktopIntegration::ctlPath(home.filePath("build/app")),
              home.filePath("build/app/quillanectl/quillanectl"));
    // Neither yet: where the install puts it, never a bare name that the PATH would have to find.
    EXPECT_EQ(DesktopIntegration::ctlPath(home.filePath("opt")), home.filePath("opt/quillanectl"));
}

// The tools that pick the program for a folder take any entry in the user's applications folder that
// declares folders before the file manager installed for the whole system, once that folder is
// indexed. So no entry of ours may declare folders; an entry from an earlier start that did goes, and
// the index that still names it is rebuilt.
TEST_F(DesktopIntegrationTest, NeverBecomesTheProgramThatOpensFolders)
{
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    const QString gio = QStandardPaths::findExecutable("gio");
    const QString indexer = QStandardPaths::findExecutable("update-desktop-database");
    if (xdgMime.isEmpty() || gio.isEmpty() || indexer.isEmpty())
        GTEST_SKIP()
            << "xdg-mime, gio or update-desktop-database is missing (xdg-utils, libglib2.0-bin, desktop-file-utils)";

    // A stand-in file manager, installed for the whole system.
    home.writeFile("system/applications/files.desktop",
                   "[Desktop Entry]\nType=Application\nName=Files\nExec=/bin/true %U\nMimeType=inode/directory;\n");
    const DesktopIntegration di = integration();
    // The environment starts out empty and gets only these five variables, so the tools see the
    // temporary folders and neither the settings nor the desktop of the machine running the test.
    const auto query = [&](const QString &program, const QStringList &args) {
        QProcess process;
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_DIRS", home.filePath("system"));
        process.setProcessEnvironment(env);
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(10000));
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    // The folder is passed by name, so this tool needs none of the variables set in query.
    const auto index = [&](const QString &folder) {
        QProcess process;
        process.start(indexer, {folder});
        EXPECT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    };
    index(home.filePath("system/applications"));

    // An entry for folders left in place by an earlier start, already indexed.
    home.writeFile("data/applications/com.quillane.Quillane.Folder.desktop",
                   "[Desktop Entry]\nType=Application\nName=New File Note\nExec=/bin/true %F\nNoDisplay=true\n"
                   "MimeType=inode/directory;\n");
    index(di.applicationsPath());
    // This and the next check show that the old entry really does win before the install. Without
    // them the checks below could pass on a setup that never had the problem.
    ASSERT_TRUE(query(xdgMime, {"query", "default", "inode/directory"}).contains("Folder")) << "the fault shows";
    // Only the first line of gio's answer names the default program; the lines after it list the
    // registered ones.
    ASSERT_TRUE(query(gio, {"mime", "inode/directory"}).section('\n', 0, 0).endsWith("Folder.desktop"));

    ASSERT_TRUE(di.installDesktopEntries(templates).ok());
    EXPECT_FALSE(QFile::exists(di.applicationsPath() + "/com.quillane.Quillane.Folder.desktop"));
    // The first pass reads the index as installDesktopEntries left it, so a stale index shows up
    // there. The index call at the end of that pass rebuilds it from the entries themselves, so
    // the second pass would catch an entry of ours that still declares folders.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as left by the start" : "after the user's applications folder is indexed again");
        EXPECT_EQ(query(xdgMime, {"query", "default", "inode/directory"}).trimmed().toStdString(), "files.desktop");
        const QString gioAnswer = query(gio, {"mime", "inode/directory"});
        EXPECT_TRUE(gioAnswer.section('\n', 0, 0).endsWith(": files.desktop")) << gioAnswer.toStdString();
        // Looks through the whole answer, so our program may not even be listed as another choice
        // for folders.
        EXPECT_FALSE(gioAnswer.contains("Quillane")) << gioAnswer.toStdString();
        index(di.applicationsPath());
    }
    // The link handler is still registered for its own scheme.
    EXPECT_EQ(query(xdgMime, {"query", "default", "x-scheme-handler/quillane"}).trimmed().toStdString(),
              "com.quillane.Quillane.desktop");
}

} // namespace
