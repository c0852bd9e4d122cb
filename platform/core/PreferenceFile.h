#pragma once

#include "platform/core/PreferenceStore.h"

#include <QByteArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcQuillanePreferences)

namespace quillane {

// The on-disk form shared by the application's preference file and the app-group file:
// a JSON object whose members are the keys, each holding a one-member object that names the
// value's kind, e.g. {"billingUnitMinutes":{"integer":6},"firmName":{"string":"Acme"}}.
// Data is Base64 text.
namespace PreferenceFile {

struct Contents
{
    PreferenceMap values;
    // Members that could not be read as a value; kept so that rewriting the file does not lose
    // what a newer or older version wrote there.
    QJsonObject unreadable;
    // True when the file held something that could not be read whole (truncated, not JSON, or
    // a read error): nothing of it could be kept if it were rewritten.
    bool damaged = false;
};

// Reads whatever is readable; a missing, empty, truncated or non-JSON file gives no values.
Contents decode(const QByteArray &bytes);
QByteArray encode(const PreferenceMap &values, const QJsonObject &unreadable = {});
// The most of a preference file that is read: far more than the application writes (its lists are
// bounded, a logo is at most a few megabytes), so that only a file made elsewhere can pass it.
inline constexpr qint64 maxFileBytes = 64 * 1024 * 1024;
// decode() of the file; a file that exists but cannot be read, is not a plain file (a FIFO is never
// waited on) or is longer than maxFileBytes counts as damaged.
Contents read(const QString &path);

// $XDG_CONFIG_HOME/quillane, made private (mode 0700, also when it already existed) each time;
// empty when it cannot be made.
QString configDirectory();
// PrivateFiles::makeFolder, logged when it fails.
bool ensurePrivateDirectory(const QString &path);
// PrivateFiles::writeFile into a private folder. False on failure, which is logged.
bool writeAtomically(const QString &path, const QByteArray &bytes);
// The file's bytes; empty when it is missing or unreadable.
QByteArray readAll(const QString &path);

} // namespace PreferenceFile

} // namespace quillane
