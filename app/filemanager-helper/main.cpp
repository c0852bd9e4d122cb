// quillane-filemanager-helper: what the file managers' "New File Note" and new-file commands run.
//
//   quillane-filemanager-helper note [--folder FOLDER] [--] [ITEM...]
//   quillane-filemanager-helper new-file txt|md|rtf [--folder FOLDER] [--] [ITEM...]
//
// FOLDER is the folder the file manager shows, ITEMs what is selected in it (paths, relative to the
// working folder, or file:// URIs). The request is for the first item's folder (a selected folder
// itself, or the folder holding a selected file), else for FOLDER. It is stored in the app group as
// "pendingNoteRequest" and announced with the signal "com.quillane.newNoteRequest"; the folder shown
// is published as "currentFinderDirectory" with its timestamp. When the application is not running
// it is started, and serves the request at its start. A note for a folder whose name holds a line
// break or another control character is refused; the application is told so the same way
// (FolderNameRefusal), and shows it.

#include "app/requests/ExtensionCommunicator.h"
#include "app/requests/FolderNameRefusal.h"
#include "app/requests/FolderURL.h"
#include "app/requests/LaunchRequest.h"
#include "app/requests/NoteRequest.h"
#include "platform/core/AppGroupStore.h"
#include "platform/desktop/DistributedNotificationSessionBus.h"
#include "platform/desktop/SingleInstanceClient.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTextStream>
#include <QUrl>
#include <QUuid>

#include <optional>

using namespace quillane;

namespace {

constexpr int kUsageError = 2;
constexpr int kRefused = 3;
constexpr int kFailed = 4;

struct Command
{
    std::optional<NewFileType> kind; // absent: a note
    QString shownFolder;
    QString shownFolderArgument; // as given
    QStringList items;
};

int fail(int code, const QString &message)
{
    QTextStream(stderr) << "quillane-filemanager-helper: " << message << '\n';
    return code;
}

QString localPath(const QString &argument)
{
    return QString::fromStdString(
        LaunchRequest::localPath(argument.toStdString(), QFile::encodeName(QDir::currentPath()).toStdString()));
}

// Whether the item the request would be for, the first one selected or else the folder shown,
// names a folder whose name holds a line break or another control character.
bool namesRefusedFolderName(const Command &command)
{
    const QString &named = command.items.isEmpty() ? command.shownFolderArgument : command.items.first();
    return LaunchRequest::refusalOf(named.toStdString(), QFile::encodeName(QDir::currentPath()).toStdString())
           == LaunchRequest::Refusal::controlCharacter;
}

std::optional<Command> parse(const QStringList &args, QString *error)
{
    Command command;
    int i = 1;
    const QString verb = args.value(i++);
    if (verb == QLatin1String("new-file")) {
        command.kind = NewFileType::fromStoredValue(args.value(i++));
        if (!command.kind) {
            *error = QStringLiteral("new-file needs txt, md or rtf");
            return std::nullopt;
        }
    } else if (verb != QLatin1String("note")) {
        *error = QStringLiteral(
            "usage: quillane-filemanager-helper note|new-file KIND [--folder FOLDER] [--] [ITEM...]");
        return std::nullopt;
    }
    bool optionsDone = false;
    for (; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (!optionsDone && arg == QLatin1String("--")) {
            optionsDone = true;
        } else if (!optionsDone && arg == QLatin1String("--folder")) {
            command.shownFolderArgument = args.value(++i);
            command.shownFolder = localPath(command.shownFolderArgument);
        } else if (!optionsDone && arg.startsWith(QLatin1String("--"))) {
            *error = QStringLiteral("unknown option %1").arg(arg);
            return std::nullopt;
        } else if (!arg.isEmpty()) {
            command.items.append(arg);
        }
    }
    return command;
}

bool isExistingFolder(const QString &path)
{
    return FolderURL::isAcceptableFolderPath(path) && QFileInfo(path).isDir();
}

// The New File menu and its kinds, as the application mirrors them into the app group.
bool newFileKindEnabled(const PreferenceStore &group, NewFileType kind)
{
    if (!group.boolean(QStringLiteral("enableNewFileMenu")))
        return false;
    const auto stored = group.data(QStringLiteral("enabledFileTypes"));
    if (!stored)
        return false;
    const auto value = json::parse(*stored);
    if (!value)
        return false;
    const auto kinds = NewFileType::listFromJson(value.value());
    return kinds && kinds.value().contains(kind);
}

// Tells the application to look at what was left in the app group; one that is not running is
// started, and looks when it starts. False when it could not be started.
bool announce()
{
    DistributedNotificationSessionBus center;
    center.post(ExtensionCommunicator::notificationName());
    if (SingleInstanceClient().instanceIsRunning())
        return true;
    const QString application = QCoreApplication::applicationDirPath() + QStringLiteral("/quillane");
    return QProcess::startDetached(application, {});
}

// Such a name is taken on no road from another program. The user acted in the file manager and
// reads no terminal: the application shows the refusal, told only that there was one.
int refuseFolderName()
{
    if (const std::unique_ptr<AppGroupStore> group = AppGroupStore::openShared())
        if (FolderNameRefusal::leave(*group, QDateTime::currentDateTimeUtc()))
            announce();
    return fail(kRefused, QString::fromUtf8(LaunchRequest::kControlCharacterMessage));
}

} // namespace

int main(int argc, char **argv)
{
    // Dated as the user asks: the folder is looked at below, for as long as a silent share holds
    // it, and the application must know what the user asked for since.
    const QDateTime asked = QDateTime::currentDateTimeUtc();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillane-filemanager-helper"));

    QString error;
    const auto command = parse(app.arguments(), &error);
    if (!command)
        return fail(kUsageError, error);
    if (!command->kind && namesRefusedFolderName(*command))
        return refuseFolderName();

    const bool shownIsFolder = isExistingFolder(command->shownFolder);
    QString folder;
    if (!command->items.isEmpty()) {
        const QString item = localPath(command->items.first());
        if (item.isEmpty())
            return fail(kRefused, QStringLiteral("the selected item is not a local file"));
        folder = FolderURL::standardizedPath(FolderURL::resolvedFolder(QUrl::fromLocalFile(item)));
    } else if (shownIsFolder) {
        folder = command->shownFolder;
    }
    if (!isExistingFolder(folder))
        return fail(kRefused, QStringLiteral("no local folder to start from"));

    const std::unique_ptr<AppGroupStore> group = AppGroupStore::openShared();
    if (!group)
        return fail(kFailed, QStringLiteral("the shared settings folder can't be made"));
    if (command->kind && !newFileKindEnabled(*group, *command->kind))
        return fail(
            kRefused,
            QStringLiteral("new %1 files are turned off in Quillane's settings").arg(command->kind->storedValue()));

    NoteRequest request;
    request.folderPath = folder;
    request.timestamp = asked;
    request.requestID = QUuid::createUuid();
    request.newFileKind = command->kind;

    const QString hint = shownIsFolder ? command->shownFolder : folder;
    const bool stored = group->update([&](PreferenceMap &values) {
        values.insert(NoteRequest::pendingKey(), request.encoded());
        values.insert(QStringLiteral("currentFinderDirectory"), hint);
        values.insert(QStringLiteral("currentFinderDirectoryTimestamp"),
                      double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    });
    if (!stored)
        return fail(kFailed, QStringLiteral("the request could not be stored"));

    if (!announce())
        return fail(kFailed, QStringLiteral("Quillane is not running and could not be started"));
    return 0;
}
