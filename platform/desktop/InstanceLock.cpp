/*
 * Gives Qt code the plain lock file: paths cross between QString and the file system's bytes
 * through QFile's encoding, and a try that ends in `unavailable` is logged.
 */
#include "platform/desktop/InstanceLock.h"

#include "platform/core/Logging.h"

#include <QFile>
#include <QLoggingCategory>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcLock, "com.quillane.InstanceLock", QtInfoMsg)
}

QString InstanceLock::defaultPath()
{
    return QFile::decodeName(QByteArray::fromStdString(InstanceLockFile::defaultPath()));
}

InstanceLock::InstanceLock() : m_file(InstanceLockFile::defaultPath()) {}

InstanceLock::InstanceLock(const QString &path) : m_file(QFile::encodeName(path).toStdString()) {}

InstanceLock::State InstanceLock::tryAcquire()
{
    const State state = m_file.tryAcquire();
    // A lock held elsewhere is an ordinary outcome and isn't logged. The path goes into the log
    // only in its privatePath() form.
    if (state == State::unavailable) {
        const QString shown = logging::privatePath(path());
        qCWarning(lcLock, "%s", m_file.failure(QFile::encodeName(shown).toStdString()).c_str());
    }
    return state;
}

QString InstanceLock::path() const
{
    return QFile::decodeName(QByteArray::fromStdString(m_file.path()));
}

} // namespace quillane
