/*
 * Installs the file-manager actions and desktop entries into a temporary home, then uses what was
 * written as the desktop programs would: scripts and command lines are really run, and Exec lines
 * are split by DesktopEntry. The fixture supplies a helper script that records its arguments, so
 * the tests compare what arrived, not how the command was spelled. State lives on disk under that
 * home, which is why a DesktopIntegration can be built afresh in each test. The order of installs
 * within a test matters, because later ones must remove, keep or leave alone what is already
 * there.
 */
#include "app/shell/DesktopIntegration.h"
#include "platform/desktop/DesktopEntry.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// A file that can't be opened reads as empty text, so a missing file shows up as a failed
// comparison in the caller and not as a separate error.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Thunar's <command> texts, keyed by unique-id.
QMap<QString, QString> thunarCommands(const QString &xml)
{
    // A QMap keeps its keys sorted, so the key lists expected below are in alphabetical order and
    // not in file order. An id that occurs twice keeps its last command.
    QMap<QString, QString> commands;
    QXmlStreamReader reader(xml);
    QString id;
    QString command;
    // readNextStartElement() returns false at each closing tag, so the second condition keeps the
    // loop going past those. atEnd() is also true after a parse error, which ends the loop on
    // broken XML. The pair is stored at </action>, once both texts have been read.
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
        // The generated commands start the helper directly and not through an interpreter, so it
        // needs the execute bit.
        QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        templates = DesktopIntegration::loadTemplates(testsupport::sourcePath("../data"));
    }

    // The space in the program's path matters: an Exec line that failed to quote it would split
    // into two arguments. The config folder is the one where the Thunar tests place their own
    // uca.xml beforehand.
    DesktopIntegration integration() const
    {
        return DesktopIntegration({home.filePath("data"), home.filePath("config")}, "/opt/Quillane App/quillane", helper);
    }

    // Runs a shell command line and gives the arguments the helper received.
    QStringList run(const QString &program, const QStringList &args, const QMap<QString, QString> &env = {})
    {
        const QString record = home.filePath("record");
        // Without this, a command that never reached the helper would seem to pass with the
        // arguments of the previous run.
        QFile::remove(record);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("RECORD", record);
        // Inserted last, so a test's variables replace inherited ones of the same name.
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home.path());
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // The helper ends each argument with a newline, and skipping empty parts drops the piece
        // after the last one. It would also drop an empty argument, and an argument with a line
        // break would count as two, so the tests use neither.
        return readText(record).split('\n', Qt::SkipEmptyParts);
    }

    testsupport::TempDir home;
    QString helper;
    DesktopIntegration::Templates templates;
    const QSet<NewFileType> allKinds{NewFileType::textFile, NewFileType::markdownFile, NewFileType::richTextFile};
};

// Installs all the actions, then follows one command per file manager up to the helper's argument
// list.
TEST_F(DesktopIntegrationTest, EveryFileManagerCallsTheHelperWithTheRightArguments)
{
    ASSERT_FALSE(templates.isEmpty());
    const DesktopIntegration di = integration();
    ASSERT_TRUE(di.installFileManagerActions(templates, true, allKinds).ok());
    EXPECT_TRUE(di.fileManagerActionsInstalled());
    const auto actions = DesktopIntegration::actions(true, allKinds);
    // One action for the note and one for each of the three kinds of new file. The note comes
    // first, and the check on "md" below confirms that index 2 is Markdown.
    ASSERT_EQ(actions.size(), 4);
    const auto &note = actions.at(0);
    const auto &markdown = actions.at(2);
    EXPECT_EQ(markdown.helperArguments, (QStringList{"new-file", "md"}));

    // The names hold spaces, both kinds of quote and a $(id) that a shell would run if it were
    // left unquoted. Each must reach the helper as one unchanged argument.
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
    // An absent group gives an empty result, so it is asserted before its Exec value is read.
    const auto nemo = DesktopEntry::readGroup(readText(di.nemoActionPath(markdown)).toUtf8(), "Nemo Action");
    ASSERT_TRUE(nemo);
    QString nemoLine = nemo->value("Exec");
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
    // No file manager has filled in %F here, so it stays as the last argument. The helper's
    // awkward path must come back as a single unquoted element.
    EXPECT_EQ(DesktopEntry::splitExec(dolphin->value("Exec")), (QStringList{helper, "note", "--", "%F"}));
}

// Installs again over a full set, so the second install has to delete files the first one wrote,
// not merely skip writing them.
TEST_F(DesktopIntegrationTest, TurnedOffKindsLoseTheirActions)
{
    const DesktopIntegration di = integration();
    ASSERT_TRUE(di.installFileManagerActions(templates, true, allKinds).ok());
    ASSERT_TRUE(di.installFileManagerActions(templates, true, {NewFileType::markdownFile}).ok());
    // Listed from the full set on purpose: the paths of the removed actions have to be looked at
    // too.
    const auto all = DesktopIntegration::actions(true, allKinds);
    for (const auto &action : all) {
        const bool kept = action.id == "note" || action.id == "new-md";
        EXPECT_EQ(QFile::exists(di.nautilusScriptPath(action)), kept) << action.id.toStdString();
        EXPECT_EQ(QFile::exists(di.nemoActionPath(action)), kept) << action.id.toStdString();
        EXPECT_EQ(QFile::exists(di.dolphinMenuPath(action)), kept) << action.id.toStdString();
    }
    EXPECT_EQ(thunarCommands(readText(di.thunarActionsPath())).keys(), (QStringList{"quillane-new-md", "quillane-note"}));

    // With the flag off, the kinds don't count: all three are passed, yet only the note action
    // stays, and that alone still counts as installed.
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
    // A second install must replace its own entry and not add another, so the file has to stay the
    // same to the character.
    ASSERT_TRUE(di.installFileManagerActions(templates, false, {}).ok());
    EXPECT_EQ(readText(di.thunarActionsPath()), once);
    const auto commands = thunarCommands(once);
    EXPECT_EQ(commands.keys(), (QStringList{"1234-1", "quillane-note"}));
    // The file holds &amp;, and the XML reader gives back the plain character.
    EXPECT_EQ(commands.value("1234-1"), "exo-open --launch TerminalEmulator &");
    // Everything before the closing tag must survive exactly as the user had it, whitespace
    // included; the new action goes in after it.
    EXPECT_TRUE(once.startsWith(users.left(users.indexOf("</actions>"))));
}

TEST_F(DesktopIntegrationTest, AnUnreadableThunarListIsLeftAlone)
{
    const QByteArray broken = "<actions><action><name>half";
    home.writeFile("config/Thunar/uca.xml", broken);
    const DesktopIntegration di = integration();
    // The install reports failure because of Thunar's list, but the other file managers still get
    // their actions, as the Nemo check shows.
    EXPECT_FALSE(di.installFileManagerActions(templates, false, {}).ok());
    EXPECT_EQ(readText(di.thunarActionsPath()).toUtf8(), broken);
    EXPECT_TRUE(QFile::exists(di.nemoActionPath(DesktopIntegration::actions(false, {}).first())));
    EXPECT_FALSE(di.fileManagerActionsInstalled());
    // Well-formed XML with some other root element isn't Thunar's list either, so the merge gives
    // no result.
    EXPECT_FALSE(DesktopIntegration::mergeThunarActions("<other/>", {}));
}

TEST_F(DesktopIntegrationTest, DesktopEntriesStartThisProgram)
{
    const DesktopIntegration di = integration();
    const auto first = di.installDesktopEntries(templates);
    ASSERT_TRUE(first.ok());
    // The value tells whether anything was written: true on the first install, false when the same
    // entries are already in place.
    EXPECT_TRUE(first.value());
    EXPECT_FALSE(di.installDesktopEntries(templates).value());  // unchanged: not rewritten

    const auto app = DesktopEntry::readGroup(readText(di.applicationsPath() + "/com.quillane.Quillane.desktop").toUtf8(),
                                             "Desktop Entry");
    ASSERT_TRUE(app);
    // The main entry takes a single URL (%u) for the quillane scheme, while the folder entry below
    // takes a list of files (%F) for directories.
    EXPECT_EQ(DesktopEntry::splitExec(app->value("Exec")), (QStringList{"/opt/Quillane App/quillane", "%u"}));
    EXPECT_EQ(app->value("MimeType"), "x-scheme-handler/quillane;");
    const auto folder = DesktopEntry::readGroup(
        readText(di.applicationsPath() + "/com.quillane.Quillane.Folder.desktop").toUtf8(), "Desktop Entry");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->value("MimeType"), "inode/directory;");
    EXPECT_EQ(DesktopEntry::splitExec(folder->value("Exec")), (QStringList{"/opt/Quillane App/quillane", "%F"}));
}

} // namespace
