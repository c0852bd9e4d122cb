#include "platform/spelling/EnchantConfigFolder.h"

#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcEnchantFolder, "com.quillane.Spelling", QtInfoMsg)

constexpr const char *variable = "ENCHANT_CONFIG_DIR";

// A folder of its own, with a name no one can take first: in Quillane's cache folder, else in the
// shared temporary folder.
std::unique_ptr<QTemporaryDir> freshFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && PrivateFiles::makeFolder(cache + QStringLiteral("/quillane"))) {
        auto folder = std::make_unique<QTemporaryDir>(cache + QStringLiteral("/quillane/enchant-XXXXXX"));
        if (folder->isValid())
            return folder;
    }
    auto folder = std::make_unique<QTemporaryDir>();
    // The conditional yields a new pointer, so the move must be written out: a unique_ptr can't be
    // copied.
    return folder->isValid() ? std::move(folder) : nullptr;
}

bool isPersonalWordList(const QFileInfo &entry)
{
    // Tested on top-level names only: "de.dic" is held back, but a .dic inside a subfolder stays
    // reachable through that subfolder's link.
    return entry.suffix() == QLatin1String("dic") || entry.suffix() == QLatin1String("exc");
}

} // namespace

QString EnchantConfigFolder::user()
{
    const QString folder = qEnvironmentVariable(variable);
    if (!folder.isEmpty())
        return folder;
    // As GLib finds the configuration folder, which enchant asks it for.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    return (config.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : config) + QStringLiteral("/enchant");
}

void EnchantConfigFolder::pin()
{
    if (qEnvironmentVariableIsEmpty(variable))
        qputenv(variable, QFile::encodeName(user()));
}

EnchantConfigFolder::Redirect::Redirect()
{
    static std::mutex oneAtATime;
    m_lock = std::unique_lock(oneAtATime);
    // Read under the lock and before the variable changes, or this could name another Redirect's
    // temporary folder.
    const QString user = EnchantConfigFolder::user();
    m_folder = freshFolder();
    if (!m_folder) {
        qCInfo(lcEnchantFolder) << "Enchant reads the personal word lists itself: no folder could be made for it";
        return;
    }
    const QDir from(user);
    for (const QFileInfo &entry :
         from.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!isPersonalWordList(entry))
            QFile::link(entry.filePath(), QDir(m_folder->path()).filePath(entry.fileName()));
    }
    // A variable set but empty is kept as such, so it comes back empty rather than unset.
    if (qEnvironmentVariableIsSet(variable))
        m_previous = qgetenv(variable);
    qputenv(variable, QFile::encodeName(m_folder->path()));
}

EnchantConfigFolder::Redirect::~Redirect()
{
    // Members go after this body, in reverse order: the temporary folder is removed before the
    // lock is released.
    if (!m_folder)
        return;
    if (m_previous)
        qputenv(variable, *m_previous);
    else
        qunsetenv(variable);
}

} // namespace quillane
