#pragma once

#include "platform/core/Result.h"

#include <QCoreApplication>
#include <QString>

#include <functional>

namespace quillane {

// Whether the application starts at login. `requiresApproval` never comes from the XDG autostart
// entry (no desktop asks for approval); it is kept for the callers that handle it.
enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

// The application's own login item.
class LoginItemService
{
public:
    virtual ~LoginItemService() = default;

    virtual LoginItemStatus status() const = 0;
    // Failures carry a description for the log.
    virtual Result<void, QString> registerItem() = 0;
    virtual Result<void, QString> unregisterItem() = 0;
    // Where the user approves login items; the desktops we run on have no such place.
    virtual void openSystemSettingsLoginItems() {}
};

// The login item as an entry in $XDG_CONFIG_HOME/autostart/. Status: no entry, or one the user
// turned off (Hidden=true, X-GNOME-Autostart-enabled=false) → notRegistered; an entry whose program
// exists → enabled; an entry that can't be read or whose program is gone → notFound.
class XdgAutostartLoginItem final : public LoginItemService
{
    Q_DECLARE_TR_FUNCTIONS(XdgAutostartLoginItem)

public:
    static constexpr const char *kEntryName = "com.quillane.Quillane.desktop";

    // `autostartDirectory` empty: $XDG_CONFIG_HOME/autostart. `executable` empty: this program.
    explicit XdgAutostartLoginItem(QString autostartDirectory = {}, QString executable = {});

    LoginItemStatus status() const override;
    Result<void, QString> registerItem() override;
    Result<void, QString> unregisterItem() override;

    QString entryPath() const;
    // What the entry says, given its contents; `programExists` answers for the Exec line's program.
    static LoginItemStatus statusOfEntry(const QByteArray &contents,
                                         const std::function<bool(const QString &program)> &programExists);
    // The contents written for `executable`.
    static QByteArray entryContents(const QString &executable);

private:
    QString m_directory;
    QString m_executable;
};

} // namespace quillane
