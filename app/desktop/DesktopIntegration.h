#pragma once

#include "Vellumcraft/NewFileType.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

// Puts the application into the user's desktop: the desktop entry (the "quillane" link handler), the
// session bus's activation file (so that quillanectl starts the application when it isn't running) and
// the file-manager actions that call the helper program ("New File Note" and the new-file commands
// in Nautilus, Nemo, Thunar and Dolphin). Everything goes into the user's own folders; files are
// rewritten only when their contents change.
//
// No entry of ours declares folders (inode/directory): xdg-mime and GLib take any such entry in the
// user's applications folder, once it is indexed, before the file manager installed for the system,
// and nothing in an entry can make it offered without being chosen. "New File Note" on a folder is
// offered through each file manager's own actions instead.
class DesktopIntegration
{
    Q_DECLARE_TR_FUNCTIONS(DesktopIntegration)

public:
    static constexpr const char *kHelperName = "quillane-filemanager-helper";
    static constexpr const char *kCtlName = "quillanectl";
    static constexpr const char *kAppEntry = "com.quillane.Quillane.desktop";
    static constexpr const char *kBusName = "com.quillane.Quillane";
    // Declared folders in earlier versions; removed at start.
    static constexpr const char *kRetiredFolderEntry = "com.quillane.Quillane.Folder.desktop";
    static constexpr const char *kThunarIdPrefix = "quillane-";
    // Nautilus scripts are named by their menu labels, which a user's own script can share; ours
    // carry this line, and a script without it is never replaced or removed.
    static constexpr const char *kScriptMarker = "\n# Written by Quillane (quillane-";

    struct Locations
    {
        QString dataHome;   // $XDG_DATA_HOME
        QString configHome; // $XDG_CONFIG_HOME
        QString binHome;    // ~/.local/bin, the user's own programs; none when empty
    };

    // One file-manager command: its identifier, the helper's arguments and its menu label.
    struct Action
    {
        QString id;
        QStringList helperArguments;
        QString name;
        QString comment;
    };

    // Templates keyed by their path under data/ ("nemo/action.nemo_action", ...).
    using Templates = QMap<QString, QByteArray>;

    DesktopIntegration(Locations locations, QString applicationPath, QString helperPath, QString ctlPath);
    // The user's XDG folders, this program, and the helper and quillanectl next to it.
    static DesktopIntegration forUser();
    // quillanectl as found from the folder of this program: beside it once installed, in a folder of
    // its own where the build tree has it; beside it when neither is there yet.
    static QString ctlPath(const QString &programDirectory);
    // Every template file under `directory` (the resource folder, or data/ of the source tree).
    static Templates loadTemplates(const QString &directory);

    // "New File Note", then a new-file command for each enabled kind when the New File menu is on.
    static QList<Action> actions(bool newFileMenu, const QSet<NewFileType> &kinds);

    // Writes the desktop entry and the bus's activation file, and takes away the retired folder entry
    // (rebuilding the user's applications index when it still names that entry); true when something
    // changed.
    Result<bool, QString> installDesktopEntries(const Templates &templates) const;
    // Puts quillanectl on the user's PATH as a link in their own programs' folder (a program that
    // was built and not installed has it nowhere else). A link from an earlier start is pointed here;
    // a file of the user's own by that name is left alone. True when the link changed.
    Result<bool, QString> linkCtl() const;
    QString ctlLinkPath() const;
    // Makes the application the handler of "quillane" links unless the user's list says so already;
    // runs xdg-mime in the background.
    void registerSchemeHandler() const;

    // Installs the actions, removing ours that are no longer wanted. Thunar's shared action list is
    // left untouched when it can't be read as XML. The error names the first file that failed.
    Result<void, QString> installFileManagerActions(const Templates &templates, bool newFileMenu,
                                                    const QSet<NewFileType> &kinds) const;
    // "The extension is enabled": the "New File Note" action of every file manager is in place.
    bool fileManagerActionsInstalled() const;

    // Thunar keeps every custom action of the user in one file; ours are replaced in it and the
    // user's own are kept as they are. Absent when `existing` is not a Thunar action list.
    static std::optional<QString> mergeThunarActions(const QString &existing, const QStringList &ourActions);

    // The paths the actions live at.
    QString nautilusScriptPath(const Action &action) const;
    QString nemoActionPath(const Action &action) const;
    QString dolphinMenuPath(const Action &action) const;
    QString thunarActionsPath() const;
    // True when the file at `path` is absent or is a Nautilus script that we wrote.
    static bool isOurNautilusScript(const QString &path);
    QString applicationsPath() const;
    // The user's activation file of the bus name, read by the session bus.
    QString busServicePath() const;

    static QString shellQuote(const QString &argument);

private:
    bool removeRetiredFolderEntry() const;
    QString fill(QByteArray templ, const Action &action, const QString &helperCommand) const;

    Locations m_locations;
    QString m_applicationPath;
    QString m_helperPath;
    QString m_ctlPath;
};

} // namespace quillane
