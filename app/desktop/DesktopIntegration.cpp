/*
 * Writes the per-user files that tie the application into the desktop, and takes out those no
 * longer wanted. forUser() gathers the folders and program paths, loadTemplates() reads the
 * templates, and the install methods fill in their placeholders and pass the text to
 * writeIfChanged(), whose answer tells callers whether contents changed. actions() is the shared
 * list of commands: its ids decide which files are kept or removed and mark our entries in
 * Thunar's list. An object holds nothing but paths, so the state is on disk and an install can be
 * repeated. Nautilus, Nemo and Dolphin get a file per action, while Thunar's single list is merged
 * as text.
 */
#include "app/desktop/DesktopIntegration.h"

#include "platform/core/Logging.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/LauncherPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcIntegration, "com.quillane.DesktopIntegration", QtInfoMsg)

constexpr qint64 kMaxThunarFile = 4 * 1024 * 1024;

// `regular` forces 0644 and `executable` 0755, also on a file whose contents are already right.
enum class Mode { regular, executable, keep };

// Writes the file when its contents differ; true when it was written. With `Mode::keep` an existing
// file keeps its permissions (a user who made a file private meant it) and a new one is made 0644.
Result<bool, QString> writeIfChanged(const QString &path, const QByteArray &contents, Mode kind)
{
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ReadOther
                                          | (kind == Mode::executable
                                                 ? QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther
                                                 : QFileDevice::Permissions());
    QFile current(path);
    const bool existed = current.exists();
    // A file that is absent or can't be read counts as different and goes on to the write below.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == contents) {
        // A script that lost its executable bit gets it back here. The answer is still false,
        // because it speaks of the contents alone.
        if (kind != Mode::keep && current.permissions() != mode)
            current.setPermissions(mode);
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return DesktopIntegration::tr("Could not create the folder of %1").arg(path);
    // QSaveFile carries an existing file's permissions over to the new one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then fails
    // and leaves the old file in place.
    file.write(contents);
    if (!file.commit())
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    if (kind != Mode::keep || !existed)
        QFile::setPermissions(path, mode);
    return true;
}

// Makes text fit for an XML element: a helper under /opt/a&b comes out as /opt/a&amp;b. Shell
// quoting has to be done before this, since Thunar undoes the XML escaping first and the shell
// sees what is left.
QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

DesktopIntegration::DesktopIntegration(Locations locations, QString applicationPath, QString helperPath,
                                       QString ctlPath)
    : m_locations(std::move(locations))
    , m_applicationPath(std::move(applicationPath))
    , m_helperPath(std::move(helperPath))
    , m_ctlPath(std::move(ctlPath))
{
}

DesktopIntegration DesktopIntegration::forUser()
{
    const Locations locations{QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                              QDir::homePath() + QStringLiteral("/.local/bin")};
    const QString dir = QCoreApplication::applicationDirPath();
    return DesktopIntegration(locations, LauncherPath::current(), dir + QLatin1Char('/') + QLatin1String(kHelperName),
                              ctlPath(dir));
}

QString DesktopIntegration::ctlPath(const QString &programDirectory)
{
    const QString beside = programDirectory + QLatin1Char('/') + QLatin1String(kCtlName);
    // A program started from its build folder (scripts/run) finds it where it was built.
    const QString built = beside + QLatin1Char('/') + QLatin1String(kCtlName);
    // In a build tree the path beside the program can be a folder named quillanectl, which is why
    // isFile() is asked and not just existence. With /b/app as the program's folder,
    // /b/app/quillanectl is then a folder and /b/app/quillanectl/quillanectl the program.
    const QFileInfo besideInfo(beside);
    if (!(besideInfo.isFile() && besideInfo.isExecutable()) && QFileInfo(built).isFile()
        && QFileInfo(built).isExecutable())
        return built;
    return beside;
}

DesktopIntegration::Templates DesktopIntegration::loadTemplates(const QString &directory)
{
    Templates templates;
    QDirIterator it(directory, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A template that can't be opened is left out of the map, so the install methods report it
        // as missing. Keys are relative to `directory`, such as "thunar/action.xml", whatever
        // folder the templates came from.
        if (file.open(QIODevice::ReadOnly))
            templates.insert(QDir(directory).relativeFilePath(path), file.readAll());
    }
    return templates;
}

// The note action is always first, and fileManagerActionsInstalled() relies on that. The rest
// follow the order of allCases(), not that of the set, which has no stable order.
QList<DesktopIntegration::Action> DesktopIntegration::actions(bool newFileMenu, const QSet<NewFileType> &kinds)
{
    QList<Action> list{{QStringLiteral("note"),
                        {QStringLiteral("note")},
                        tr("New File Note", "File-manager command"),
                        tr("Start a file note for this folder in Quillane", "File-manager command tooltip")}};
    if (!newFileMenu)
        return list;
    for (NewFileType kind : NewFileType::allCases()) {
        if (!kinds.contains(kind))
            continue;
        QString name;
        // Each kind needs a label of its own here: the label is also the file name of the Nautilus
        // script, so an empty or repeated one would give a path that isn't the action's own.
        switch (NewFileType::Value(kind)) {
        case NewFileType::textFile:
            name = tr("New Text File", "File-manager command");
            break;
        case NewFileType::markdownFile:
            name = tr("New Markdown File", "File-manager command");
            break;
        case NewFileType::richTextFile:
            name = tr("New Rich Text File", "File-manager command");
            break;
        }
        // The id goes into file names and Thunar's unique-id, so changing its form would orphan
        // files already installed. The stored value is also passed to the helper as an argument.
        list.append({QStringLiteral("new-") + kind.storedValue(),
                     {QStringLiteral("new-file"), kind.storedValue()},
                     name,
                     tr("Create an empty file in this folder", "File-manager command tooltip")});
    }
    return list;
}

// Wraps the argument in single quotes, inside which a shell expands nothing. A quote in the text
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
QString DesktopIntegration::shellQuote(const QString &argument)
{
    QString quoted = argument;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString DesktopIntegration::applicationsPath() const
{
    return m_locations.dataHome + QStringLiteral("/applications");
}

QString DesktopIntegration::busServicePath() const
{
    return m_locations.dataHome + QStringLiteral("/dbus-1/services/") + QLatin1String(kBusName)
           + QStringLiteral(".service");
}

// The label is translated, so the path depends on the language in use when actions() was called. A
// label must not hold a slash.
QString DesktopIntegration::nautilusScriptPath(const Action &action) const
{
    // Nautilus shows a script under its file name.
    return m_locations.dataHome + QStringLiteral("/nautilus/scripts/") + action.name;
}

QString DesktopIntegration::nemoActionPath(const Action &action) const
{
    return m_locations.dataHome + QStringLiteral("/nemo/actions/quillane-") + action.id
           + QStringLiteral(".nemo_action");
}

QString DesktopIntegration::dolphinMenuPath(const Action &action) const
{
    return m_locations.dataHome + QStringLiteral("/kio/servicemenus/quillane-") + action.id
           + QStringLiteral(".desktop");
}

QString DesktopIntegration::thunarActionsPath() const
{
    return m_locations.configHome + QStringLiteral("/Thunar/uca.xml");
}

// `helperCommand` must arrive quoted for the format of the template, because nothing is escaped
// here. The helper's arguments are joined with plain spaces, so they have to be single words that
// need no quoting. For the note action @COMMAND@ becomes note and @ID@ becomes quillane-note.
QString DesktopIntegration::fill(QByteArray templ, const Action &action, const QString &helperCommand) const
{
    QString text = QString::fromUtf8(templ);
    text.replace(QStringLiteral("@HELPER@"), helperCommand);
    text.replace(QStringLiteral("@COMMAND@"), action.helperArguments.join(QLatin1Char(' ')));
    text.replace(QStringLiteral("@NAME@"), action.name);
    text.replace(QStringLiteral("@COMMENT@"), action.comment);
    text.replace(QStringLiteral("@ID@"), QLatin1String(kThunarIdPrefix) + action.id);
    return text;
}

Result<bool, QString> DesktopIntegration::installDesktopEntries(const Templates &templates) const
{
    const QString name = QLatin1String(kAppEntry);
    const QByteArray templ = templates.value(QStringLiteral("applications/") + name);
    // An absent template and an empty one are treated alike, so an empty desktop entry is never
    // written.
    if (templ.isEmpty())
        return tr("The template of %1 is missing").arg(name);
    QString text = QString::fromUtf8(templ);
    text.replace(QStringLiteral("@EXEC@"), DesktopEntry::quoteExecArgument(m_applicationPath));
    // By its path, as the program itself: a program that was built and not installed has no
    // quillanectl on the PATH.
    text.replace(QStringLiteral("@CTL@"), DesktopEntry::quoteExecArgument(m_ctlPath));
    const auto written = writeIfChanged(applicationsPath() + QLatin1Char('/') + name, text.toUtf8(), Mode::regular);
    if (!written.ok())
        return written.error();
    // The bus reads Exec as a shell would, without expanding anything.
    const QString service = QStringLiteral("[D-BUS Service]\nName=") + QLatin1String(kBusName)
                            + QStringLiteral("\nExec=") + shellQuote(m_applicationPath) + QLatin1Char('\n');
    const auto activation = writeIfChanged(busServicePath(), service.toUtf8(), Mode::regular);
    if (!activation.ok())
        return activation.error();
    // Runs as a statement of its own, not inside the `||` below, where a change already found
    // would skip the clean-up.
    const bool retired = removeRetiredFolderEntry();
    return written.value() || activation.value() || retired;
}

QString DesktopIntegration::ctlLinkPath() const
{
    return m_locations.binHome.isEmpty() ? QString() : m_locations.binHome + QLatin1Char('/') + QLatin1String(kCtlName);
}

Result<bool, QString> DesktopIntegration::linkCtl() const
{
    const QString link = ctlLinkPath();
    const QFileInfo ctl(m_ctlPath);
    // None of these is an error: there is no folder to link in, no runnable program to link to, or
    // the program already sits at the link's own path, where a link would point to itself.
    if (link.isEmpty() || !ctl.isFile() || !ctl.isExecutable() || ctl.absoluteFilePath() == link)
        return false;
    const QFileInfo current(link);
    // The link test has to come before exists(), which follows links and so reports a dangling one
    // as absent. A link left behind by a moved program is still found and replaced this way.
    if (current.isSymLink()) {
        if (current.symLinkTarget() == ctl.absoluteFilePath())
            return false;
        // Removes the link, not the program it points to. QFile::link() doesn't overwrite, so the
        // name has to be free first.
        if (!QFile::remove(link))
            return tr("Could not replace the link %1").arg(link);
    } else if (current.exists()) {
        qCInfo(lcIntegration, "%s is not Quillane's link; leaving it alone", qUtf8Printable(link));
        return false;
    }
    if (!QDir().mkpath(m_locations.binHome) || !QFile::link(ctl.absoluteFilePath(), link))
        return tr("Could not link %1").arg(link);
    return true;
}

bool DesktopIntegration::removeRetiredFolderEntry() const
{
    const QString entry = applicationsPath() + QLatin1Char('/') + QLatin1String(kRetiredFolderEntry);
    const bool removed = QFile::exists(entry) && QFile::remove(entry);
    // The index keeps naming a removed entry, and xdg-mime reads the index without checking it.
    QFile cache(applicationsPath() + QStringLiteral("/mimeinfo.cache"));
    // The index is checked even when the entry was already gone, so a clean-up that stopped
    // halfway is finished at a later call. At most 4 MiB of it are read (4 * 1024 * 1024 bytes).
    if (!cache.open(QIODevice::ReadOnly) || !cache.read(kMaxThunarFile).contains(kRetiredFolderEntry))
        return removed;
    const QString indexer = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (indexer.isEmpty()) {
        // Without the indexer, an index naming an entry that is gone is worse than none.
        qCWarning(lcIntegration, "update-desktop-database is missing; removing the stale applications index");
        cache.close();
        // The removal stands first in the `||` so that it is carried out even when `removed` is
        // already true.
        return QFile::remove(cache.fileName()) || removed;
    }
    QProcess process;
    process.start(indexer, {applicationsPath()});
    // Blocks the caller for up to ten seconds. A failed or slow indexer is logged and doesn't make
    // the installation fail.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        qCWarning(lcIntegration, "Could not index the user's applications folder again");
    return true;
}

void DesktopIntegration::registerSchemeHandler() const
{
    QFile list(m_locations.configHome + QStringLiteral("/mimeapps.list"));
    if (list.open(QIODevice::ReadOnly)) {
        const QByteArray wanted = QByteArray("x-scheme-handler/quillane=") + kAppEntry;
        // The whole trimmed line has to match. A line that lists further handlers, or ends in a
        // semicolon, doesn't count, and xdg-mime is then asked to set the default again.
        for (const QByteArray &line : list.readAll().split('\n')) {
            if (line.trimmed() == wanted)
                return;
        }
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
        qCWarning(lcIntegration, "xdg-mime is not installed; quillane links won't open the application");
        return;
    }
    QProcess::startDetached(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QLatin1String(kAppEntry),
                                                         QStringLiteral("x-scheme-handler/quillane")});
}

Result<void, QString> DesktopIntegration::installFileManagerActions(const Templates &templates, bool newFileMenu,
                                                                    const QSet<NewFileType> &kinds) const
{
    const QList<Action> wanted = actions(newFileMenu, kinds);
    const QList<NewFileType> &all = NewFileType::allCases();
    // Every action there could be, whatever the settings say: the loop below walks this list so
    // that it also reaches the files of commands that have been switched off.
    const QList<Action> every = actions(true, QSet<NewFileType>(all.cbegin(), all.cend()));
    // The helper's path is quoted in two ways because its readers differ: a shell's rules for
    // Nautilus, Nemo and Thunar, and the desktop entry rules for Dolphin's Exec line.
    const QString shellHelper = shellQuote(m_helperPath);
    const QString execHelper = DesktopEntry::quoteExecArgument(m_helperPath);

    // One file manager that takes a file per action: the key of its template, where an action's
    // file goes, the helper's path in the quoting it needs, and whether the file must be
    // executable.
    struct Target
    {
        QString templ;
        std::function<QString(const Action &)> path;
        QString helper;
        bool executable;
        // Nemo's and Dolphin's files carry our prefix in their names; Nautilus scripts don't.
        bool checkMarker;
    };
    const QList<Target> targets{
        {QStringLiteral("nautilus/script"), [this](const Action &a) { return nautilusScriptPath(a); }, shellHelper,
         true, true},
        {QStringLiteral("nemo/action.nemo_action"), [this](const Action &a) { return nemoActionPath(a); }, shellHelper,
         false, false},
        // Dolphin runs service menus from the user's folder only when they are executable.
        {QStringLiteral("dolphin/servicemenu.desktop"), [this](const Action &a) { return dolphinMenuPath(a); },
         execHelper, true, false},
    };

    std::optional<QString> firstError;
    for (const Target &target : targets) {
        const QByteArray templ = templates.value(target.templ);
        // A missing template ends the installation at once, unlike a failed write, which is
        // remembered while the other files are still tried.
        if (templ.isEmpty())
            return tr("The template %1 is missing").arg(target.templ);
        for (const Action &action : every) {
            const QString path = target.path(action);
            const bool want = std::any_of(wanted.cbegin(), wanted.cend(),
                                          [&](const Action &w) { return w.id == action.id; });
            // Comes before both the removal and the write, so a user's script that shares our
            // label survives either way. An absent file passes the check and can be created.
            if (target.checkMarker && !isOurNautilusScript(path)) {
                qCInfo(lcIntegration, "The Nautilus script %s is not Quillane's; leaving it alone",
                       qUtf8Printable(logging::privatePath(path)));
                continue;
            }
            if (!want) {
                QFile::remove(path);
                continue;
            }
            const auto written = writeIfChanged(path, fill(templ, action, target.helper).toUtf8(),
                                                target.executable ? Mode::executable : Mode::regular);
            // Later failures don't replace the first one, which is what the caller gets once
            // Thunar's list has been handled too.
            if (!written.ok() && !firstError)
                firstError = written.error();
        }
    }

    // Thunar: one shared file of every custom action.
    const QByteArray thunarTemplate = templates.value(QStringLiteral("thunar/action.xml"));
    if (thunarTemplate.isEmpty())
        return tr("The template %1 is missing").arg(QStringLiteral("thunar/action.xml"));
    QStringList thunarActions;
    // Just the wanted actions are needed here: mergeThunarActions() first drops all of ours from
    // the list, which removes the unwanted ones as well.
    for (const Action &action : wanted)
        thunarActions.append(fill(thunarTemplate, action, xmlEscaped(shellHelper)).trimmed());
    QString existing;
    QFile current(thunarActionsPath());
    if (current.exists()) {
        // The size is tested before anything is read, so an oversized list is never loaded.
        // Returning here matters: going on with `existing` empty would replace the user's actions
        // with ours alone.
        if (current.size() > kMaxThunarFile || !current.open(QIODevice::ReadOnly)) {
            qCWarning(lcIntegration, "Can't read Thunar's custom actions; leaving them as they are");
            return firstError ? Result<void, QString>(*firstError)
                              : Result<void, QString>(tr("%1 unreadable").arg(QStringLiteral("uca.xml")));
        }
        existing = QString::fromUtf8(current.readAll());
    }
    const auto merged = mergeThunarActions(existing, thunarActions);
    if (!merged) {
        qCWarning(lcIntegration, "Thunar's custom actions are not valid XML; leaving them as they are");
        return firstError ? Result<void, QString>(*firstError)
                          : Result<void, QString>(tr("%1 is not valid").arg(QStringLiteral("uca.xml")));
    }
    // The file is the user's and is shared with their own actions, hence Mode::keep.
    const auto written = writeIfChanged(thunarActionsPath(), merged->toUtf8(), Mode::keep);
    if (!written.ok() && !firstError)
        firstError = written.error();
    if (firstError) {
        qCWarning(lcIntegration, "Could not install a file-manager action: %s", qUtf8Printable(*firstError));
        return *firstError;
    }
    return {};
}

// Works in two steps: the XML reader checks the text and finds the offsets of our elements, then
// the result is cut together from pieces of the original string. Writing it back through an XML
// writer would lose the user's own formatting.
std::optional<QString> DesktopIntegration::mergeThunarActions(const QString &existing, const QStringList &ourActions)
{
    const QString ours = ourActions.isEmpty() ? QString() : ourActions.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // A missing or blank file gets a complete new list, which is valid even with no actions in it.
    if (existing.trimmed().isEmpty())
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n") + ours
               + QStringLiteral("</actions>\n");

    // Offsets of our <action> elements and of the closing </actions>, found while checking the file.
    QList<QPair<qint64, qint64>> remove;
    qint64 closing = -1;
    // Where the root's start tag ends; an end at the same place means an empty-element root ("<actions/>").
    qint64 rootOpenEnd = -1;
    bool rootSelfClosing = false;
    QXmlStreamReader xml(existing);
    int depth = 0;
    qint64 actionStart = -1;
    bool actionIsOurs = false;
    // The reader reports where a token ends; a tag starts at the last "<" before that (attribute
    // values can't hold a raw "<").
    const auto tagStart = [&](qint64 end) { return existing.lastIndexOf(QLatin1Char('<'), end - 1); };
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        const qint64 end = xml.characterOffset();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Well-formed XML with another root is refused too, since it isn't a list our actions
            // belong in.
            if (depth == 1 && xml.name() != QLatin1String("actions"))
                return std::nullopt;
            if (depth == 1)
                rootOpenEnd = end;
            if (depth == 2 && xml.name() == QLatin1String("action")) {
                actionStart = tagStart(end);
                actionIsOurs = false;
            } else if (depth == 3 && xml.name() == QLatin1String("unique-id")) {
                const QString id = xml.readElementText();
                // readElementText() has already consumed the closing tag, so the loop never sees
                // that EndElement. Without this step the depth would stay one too high, and the
                // end of the action and of the root would be missed.
                --depth;
                actionIsOurs = id.startsWith(QLatin1String(kThunarIdPrefix));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2 && xml.name() == QLatin1String("action") && actionIsOurs) {
                // Each of our actions is written with one line break after it. Taking that break
                // along keeps blank lines from piling up with every merge.
                qint64 after = end;
                // Take the line break after our element with it.
                if (after < existing.size() && existing.at(after) == QLatin1Char('\n'))
                    ++after;
                remove.append({actionStart, after});
            }
            if (depth == 1) {
                // For "<actions/>" the reader reports a start and an end, both at offset 10, so
                // equal offsets tell it from "<actions></actions>".
                rootSelfClosing = end == rootOpenEnd;
                closing = tagStart(end);
            }
            --depth;
        }
    }
    // Truncated or malformed text ends up here, and the offsets collected so far are dropped. The
    // caller then leaves the file as it is.
    if (xml.hasError() || closing < 0)
        return std::nullopt;

    if (rootSelfClosing) {
        if (ours.isEmpty())
            return existing;
        // "<actions .../>" opens instead, and ours go before a closing tag of its own.
        const qint64 slash = existing.lastIndexOf(QLatin1Char('/'), rootOpenEnd - 1);
        return existing.left(slash) + QStringLiteral(">\n") + ours + QStringLiteral("</actions>")
               + existing.mid(rootOpenEnd);
    }

    QString result;
    qint64 position = 0;
    // Ranges are in document order and don't overlap, so one forward pass is enough. With a range
    // of 40 to 90 and the closing tag at 120, characters 0 to 39 and 90 to 119 are copied, then
    // ours, then everything from 120 on.
    for (const auto &[start, end] : std::as_const(remove)) {
        result += existing.mid(position, start - position);
        position = end;
    }
    result += existing.mid(position, closing - position);
    // Starts our actions on a line of their own when the closing tag followed other text directly.
    if (!result.endsWith(QLatin1Char('\n')))
        result += QLatin1Char('\n');
    result += ours;
    result += existing.mid(closing);
    return result;
}

bool DesktopIntegration::isOurNautilusScript(const QString &path)
{
    const QFileInfo info(path);
    // Both tests are needed: a dangling link doesn't "exist", yet its name is taken. It goes on to
    // the check below, which refuses links of any kind.
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(path);
    // Ours are a few hundred bytes; the marker is near the top.
    return info.isFile() && !info.isSymLink() && file.open(QIODevice::ReadOnly)
           && file.read(4096).contains(kScriptMarker);
}

bool DesktopIntegration::fileManagerActionsInstalled() const
{
    const Action note = actions(false, {}).first();
    const QString script = nautilusScriptPath(note);
    // isOurNautilusScript() is also true for an absent file, so the executable test is what shows
    // that the script is there.
    if (!QFileInfo(script).isExecutable() || !isOurNautilusScript(script) || !QFileInfo::exists(nemoActionPath(note))
        || !QFileInfo::exists(dolphinMenuPath(note)))
        return false;
    QFile thunar(thunarActionsPath());
    // An absent file has size 0 and passes the first test, then fails to open.
    if (thunar.size() > kMaxThunarFile || !thunar.open(QIODevice::ReadOnly))
        return false;
    // Looks for the exact bytes <unique-id>quillane-note</unique-id> without parsing the XML. An
    // id with spaces around it inside the element would not be found.
    const QByteArray id = QByteArray("<unique-id>") + kThunarIdPrefix + note.id.toUtf8() + "</unique-id>";
    return thunar.readAll().contains(id);
}

} // namespace quillane
