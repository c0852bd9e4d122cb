#pragma once

#include "platform/core/Clock.h"
#include "platform/core/PreferenceFile.h"
#include "platform/core/PreferenceStore.h"

#include <QMutex>
#include <QString>

#include <memory>

namespace quillane {

// The application's own preference domain: one JSON file, read when the store is made, with
// reads served from memory. Each change is a read-modify-write of the file under an exclusive
// flock on "<domain>.lock": the file's current values are read again, the change applied to
// them, and the result written atomically, so two processes writing different keys never erase
// each other's (and each writer's memory catches up with the file).
//
// A file that could not be read whole is left as it is until the first change, which first
// moves it aside as "<domain>.json.unreadable-<UTC time>" and then writes every value that was
// read, with the change.
class PreferenceFileStore final : public PreferenceStore
{
public:
    // The domain's file is "<domain>.json" in the given folder; the clock names set-aside files.
    PreferenceFileStore(const QString &directory, const QString &domain, const Clock &clock = Clock::system());

    // The application's domain "com.quillane.Quillane" under $XDG_CONFIG_HOME/quillane.
    static std::unique_ptr<PreferenceFileStore> openApplicationDomain();

    QString filePath() const { return m_path; }
    bool isDamaged() const override;

protected:
    PreferenceMap load() const override;
    bool transact(const std::function<void(PreferenceMap &)> &change) override;

private:
    // Renames the file out of the way; false (logged) when that fails.
    bool moveAside() const;

    const Clock &m_clock;
    QString m_directory;
    QString m_path;
    QString m_lockPath;
    mutable QMutex m_mutex;
    PreferenceMap m_values;
    QJsonObject m_unreadable;
    bool m_damaged = false;
};

} // namespace quillane
