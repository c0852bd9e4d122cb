#pragma once

#include "platform/core/PreferenceStore.h"

#include <QString>

#include <memory>

namespace quillane {

// The app-group domain "group.com.quillane", shared with the file-manager helper, which runs as
// another process. Every read goes to the file, so the other program's writes are seen at once;
// every read-modify-write (update, compareAndRemove, take and the plain writes) runs under an
// exclusive flock on a lock file next to it, so two programs changing it at the same time never
// lose each other's change.
class AppGroupStore final : public PreferenceStore
{
public:
    static constexpr const char *kGroupIdentifier = "group.com.quillane";

    // The group's file is "<group>.json" and its lock "<group>.lock" in the given folder.
    AppGroupStore(const QString &directory, const QString &group = QString::fromLatin1(kGroupIdentifier));

    // The shared group under $XDG_CONFIG_HOME/quillane; null when that folder cannot be made.
    static std::unique_ptr<AppGroupStore> openShared();

    QString filePath() const { return m_path; }
    QString lockPath() const { return m_lockPath; }

protected:
    PreferenceMap load() const override;
    bool transact(const std::function<void(PreferenceMap &)> &change) override;

private:
    QString m_directory;
    QString m_path;
    QString m_lockPath;
};

} // namespace quillane
