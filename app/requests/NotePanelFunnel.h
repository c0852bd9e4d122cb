#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>

namespace quillane {

// What the request handling needs of the application around it: the one road to the note panel,
// revealing a file and the failure toasts. The application delegate provides it.
class NotePanelFunnel
{
public:
    virtual ~NotePanelFunnel() = default;

    // Brings the application forward and opens (or fronts) a note for the folder; a folder that is
    // gone by the time it is resolved ends in the funnel's own toast.
    virtual void openNotePanelForFolder(const QUrl &folder) = 0;
    // A request whose folder is looked at before it reaches the funnel, for as long as a share that
    // stopped answering takes, takes its turn as it comes. Once the folder is known, the answer says
    // whether it is still the latest request for a panel, on any road (the picker, the tray, the
    // intents, another request): one overtaken meanwhile opens and says nothing.
    virtual std::function<bool()> takeTurn() = 0;
    // Whether a request for a panel came on any road after `asked`, the moment another program
    // dated its request with: the file manager's helper looks at the folder before it hands the
    // request over, for as long as a silent share takes, and a request the user has moved on from
    // meanwhile opens nothing and takes no keyboard when it finally comes.
    virtual bool overtakenSince(const QDateTime &asked) const = 0;
    // Shows the file selected in a file-manager window.
    virtual void revealInFileManager(const QUrl &file) = 0;
    // A failure toast that stays until closed, without buttons or anchor.
    virtual void showFailureToast(const QString &message, const QString &detail) = 0;
    // A link named a matter number that no folder in the matters folder has.
    virtual void reportUnknownMatter(const QString &matterNumber) = 0;
    // A request named a folder whose name holds a line break or another control character, which
    // no road from another program takes.
    virtual void reportFolderNameRefused() = 0;
};

} // namespace quillane
