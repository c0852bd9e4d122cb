#pragma once

#include "platform/core/PreferenceFile.h"
#include "platform/core/PreferenceStore.h"

#include <QMutex>
#include <QString>

#include <memory>

namespace quillane {

// The application's own preference domain: one JSON file read once when the store is made and
// rewritten (atomically) after each change. Only this process writes it, so reads are served
// from memory.
class PreferenceFileStore final : public PreferenceStore
{
public:
    // The domain's file is "<domain>.json" in the given folder.
    PreferenceFileStore(const QString &directory, const QString &domain);

    // The application's domain "com.quillane.Quillane" under $XDG_CONFIG_HOME/quillane.
    static std::unique_ptr<PreferenceFileStore> openApplicationDomain();

    QString filePath() const { return m_path; }
    bool isDamaged() const override;

protected:
    PreferenceMap load() const override;
    bool transact(const std::function<void(PreferenceMap &)> &change) override;

private:
    QString m_directory;
    QString m_path;
    mutable QMutex m_mutex;
    PreferenceMap m_values;
    QJsonObject m_unreadable;
    bool m_damaged = false;
};

} // namespace quillane
