/*
 * Turns starting at login on and off by writing or deleting one desktop entry, and reads the state
 * back from that file at each call. The constructor settles the folder and the program;
 * registerItem() writes the program out through entryContents(), and status() hands the bytes on
 * disk to statusOfEntry(), which touches no entry file itself and takes the program check as a
 * function. Nothing is cached, so an entry edited by hand shows at the next status().
 */
#include "platform/desktop/LoginItemService.h"

#include "platform/core/Logging.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/LauncherPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcAutostart, "com.quillane.Autostart", QtInfoMsg)

// An entry larger than this is not ours and is not read.
constexpr qint64 kMaxEntrySize = 64 * 1024;

// An Exec line may give an absolute path or a bare name: the path is checked as it stands, the
// name is looked up in PATH.
bool programExists(const QString &program)
{
    if (QDir::isAbsolutePath(program)) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}
} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString autostartDirectory, QString executable)
    : m_directory(std::move(autostartDirectory)), m_executable(std::move(executable))
{
    if (m_directory.isEmpty())
        m_directory = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                      + QStringLiteral("/autostart");
    if (m_executable.isEmpty())
        m_executable = LauncherPath::current();
}

QString XdgAutostartLoginItem::entryPath() const
{
    return m_directory + u'/' + QLatin1String(kEntryName);
}

LoginItemStatus XdgAutostartLoginItem::statusOfEntry(const QByteArray &contents,
                                                     const std::function<bool(const QString &)> &programExists)
{
    const auto keys = DesktopEntry::readGroup(contents, QStringLiteral("Desktop Entry"));
    if (!keys) {
        qCWarning(lcAutostart, "The autostart entry has no [Desktop Entry] group; treating the login item as broken");
        return LoginItemStatus::notFound;
    }
    // Tested before Exec, so turned off wins over broken: an entry with Hidden=true whose program
    // is gone is notRegistered, not notFound. The match is exact apart from blanks around the
    // value; "True" turns nothing off.
    if (keys->value(QStringLiteral("Hidden")).trimmed() == QStringLiteral("true")
        || keys->value(QStringLiteral("X-GNOME-Autostart-enabled")).trimmed() == QStringLiteral("false"))
        return LoginItemStatus::notRegistered;
    const auto exec = DesktopEntry::splitExec(keys->value(QStringLiteral("Exec")));
    if (!exec || exec->isEmpty()) {
        qCWarning(lcAutostart, "The autostart entry has no usable Exec line; treating the login item as broken");
        return LoginItemStatus::notFound;
    }
    // Only the first word of Exec counts; the arguments after it have no say in the status.
    if (!programExists(exec->first())) {
        qCInfo(lcAutostart, "The autostart entry names a program that is gone: %s",
               qUtf8Printable(logging::privatePath(exec->first())));
        return LoginItemStatus::notFound;
    }
    return LoginItemStatus::enabled;
}

LoginItemStatus XdgAutostartLoginItem::status() const
{
    QFile file(entryPath());
    // exists() follows links, so a link whose target is gone counts as no entry.
    if (!file.exists())
        return LoginItemStatus::notRegistered;
    // The size comes first: an entry of 65537 bytes is never opened, one of 65536 still is. The
    // read below has the same cap, in case the file grows in between.
    if (file.size() > kMaxEntrySize || !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcAutostart, "Can't read the autostart entry %s: %s",
                  qUtf8Printable(logging::privatePath(entryPath())), qUtf8Printable(file.errorString()));
        return LoginItemStatus::notFound;
    }
    return statusOfEntry(file.read(kMaxEntrySize), programExists);
}

QByteArray XdgAutostartLoginItem::entryContents(const QString &executable)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Quillane\n");
    text += QStringLiteral("Comment=") + tr("Write file notes into your client folders") + u'\n';
    text += QStringLiteral("Exec=") + DesktopEntry::quoteExecArgument(executable) + u'\n';
    text += QStringLiteral("Icon=com.quillane.Quillane\n");
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

Result<void, QString> XdgAutostartLoginItem::registerItem()
{
    if (!QDir().mkpath(m_directory))
        return QStringLiteral("Could not create the autostart folder");
    // The new contents go to a temporary file that commit() puts in place of the entry, so a
    // failure leaves the old entry whole. An error in write() makes commit() fail, which is why it
    // is checked only there. An entry the user had turned off is replaced by an enabled one.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(entryContents(m_executable));
    if (!file.commit())
        return file.errorString();
    return {};
}

Result<void, QString> XdgAutostartLoginItem::unregisterItem()
{
    QFile file(entryPath());
    // An entry that is already gone is a success, so this can be called twice.
    if (file.exists() && !file.remove())
        return file.errorString();
    return {};
}

} // namespace quillane
