/*
 * Turns preference values into JSON bytes and back, and carries those bytes to and from disk.
 * Reading is bounded by maxFileBytes, then decode sorts members into values and ones it can't
 * understand; encode merges the two again for writeAtomically to store. Nothing is remembered
 * between calls and no lock is taken, so a caller that reads, changes and writes must hold its own
 * lock over all three steps, as PreferenceFileStore does.
 */
#include "platform/core/PreferenceFile.h"

#include "platform/core/Logging.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cmath>

Q_LOGGING_CATEGORY(lcQuillanePreferences, "com.quillane.PreferenceStore")

namespace quillane::PreferenceFile {

namespace {

// These names are part of the file format: if one changed, values already written under the old
// name would decode as unreadable.
const QString kString = QStringLiteral("string");
const QString kInteger = QStringLiteral("integer");
const QString kReal = QStringLiteral("real");
const QString kBool = QStringLiteral("bool");
const QString kData = QStringLiteral("data");

std::optional<PreferenceValue> decodeValue(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    // Two members would leave the kind open, so {"integer":6,"real":6.5} is refused whole.
    if (object.size() != 1)
        return std::nullopt;
    const QString kind = object.constBegin().key();
    const QJsonValue v = object.constBegin().value();
    if (kind == kString && v.isString())
        return PreferenceValue(v.toString());
    if (kind == kBool && v.isBool())
        return PreferenceValue(v.toBool());
    // isDouble holds for whole JSON numbers too, so {"real":2} gives the real 2.0: the kind name
    // decides, not how the number is written.
    if (kind == kReal && v.isDouble())
        return PreferenceValue(v.toDouble());
    if (kind == kInteger && v.isDouble()) {
        // Qt keeps whole JSON numbers exactly as 64-bit integers; a fraction is not an integer.
        const double d = v.toDouble();
        // For {"integer":6.5} trunc gives 6, so the member is refused. A whole number is then
        // taken with toInteger and not from d, because doubles have gaps above 2^53:
        // 9007199254740993 would become 9007199254740992.
        if (std::trunc(d) != d)
            return std::nullopt;
        return PreferenceValue(qint64(v.toInteger()));
    }
    if (kind == kData && v.isString()) {
        // Strict decoding: one illegal character makes the value unreadable, where the default
        // mode would skip it and give altered data.
        auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return PreferenceValue(*decoded);
    }
    return std::nullopt;
}

QJsonValue encodeValue(const PreferenceValue &value)
{
    return std::visit(
        [](const auto &v) -> QJsonValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return QJsonObject{{kString, v}};
            else if constexpr (std::is_same_v<T, qint64>)
                return QJsonObject{{kInteger, v}};
            else if constexpr (std::is_same_v<T, double>)
                return QJsonObject{{kReal, v}};
            else if constexpr (std::is_same_v<T, bool>)
                return QJsonObject{{kBool, v}};
            else
                return QJsonObject{{kData, QString::fromLatin1(v.toBase64())}};
        },
        value);
}

} // namespace

Contents decode(const QByteArray &bytes)
{
    Contents contents;
    // A blank file counts as holding no settings, not as damaged, so the next change can write
    // over it without setting it aside.
    if (bytes.trimmed().isEmpty())
        return contents;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcQuillanePreferences) << "Preference file is not a readable JSON object; using defaults:"
                                         << (error.error != QJsonParseError::NoError ? error.errorString()
                                                                                     : QStringLiteral("not an object"));
        contents.damaged = true;
        return contents;
    }
    const QJsonObject root = doc.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        if (auto v = decodeValue(it.value()))
            contents.values.insert(it.key(), *v);
        else
            contents.unreadable.insert(it.key(), it.value());
    }
    return contents;
}

QByteArray encode(const PreferenceMap &values, const QJsonObject &unreadable)
{
    QJsonObject root;
    // A key that has a value again loses its old unreadable member. One that is merely absent from
    // values keeps it, so removing a key doesn't clear an unreadable entry.
    for (auto it = unreadable.constBegin(); it != unreadable.constEnd(); ++it) {
        if (!values.contains(it.key()))
            root.insert(it.key(), it.value());
    }
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        root.insert(it.key(), encodeValue(it.value()));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QString configDirectory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return {};
    const QString dir = QDir(base).filePath(QStringLiteral("quillane"));
    return ensurePrivateDirectory(dir) ? dir : QString();
}

bool ensurePrivateDirectory(const QString &path)
{
    // Settings name the user's clients' folders: nobody else may list them.
    if (PrivateFiles::makeFolder(path))
        return true;
    qCWarning(lcQuillanePreferences) << "Could not make the settings folder private" << logging::privatePath(path);
    return false;
}

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    // The folder comes first because the temporary file is made beside the target. It is also set
    // to mode 0700, so the path must lie in a folder of our own.
    if (!ensurePrivateDirectory(QFileInfo(path).absolutePath()))
        return false;
    QString error;
    if (!PrivateFiles::writeFile(path, bytes, &error)) {
        qCWarning(lcQuillanePreferences) << "Could not write" << logging::privatePath(path) << error;
        return false;
    }
    return true;
}

Contents read(const QString &path)
{
    const RegularFile::Read read = RegularFile::read(path, maxFileBytes);
    // A missing file is the normal first run: no values, and not damaged.
    if (read.outcome == RegularFile::Read::Outcome::missing)
        return {};
    Contents damaged;
    damaged.damaged = true;
    switch (read.outcome) {
    case RegularFile::Read::Outcome::read:
        break;
    case RegularFile::Read::Outcome::notAFile:
        qCWarning(lcQuillanePreferences) << "Could not read" << logging::privatePath(path) << "it is not a file";
        return damaged;
    case RegularFile::Read::Outcome::missing:
    case RegularFile::Read::Outcome::unreadable:
        qCWarning(lcQuillanePreferences) << "Could not read" << logging::privatePath(path) << read.error;
        return damaged;
    }
    if (read.cut) {
        qCWarning(lcQuillanePreferences) << "Preference file" << logging::privatePath(path) << "is longer than"
                                         << maxFileBytes << "bytes; using defaults";
        return damaged;
    }
    return decode(read.bytes);
}

// A failed open and a file with no bytes give the same empty result; a caller that must tell
// damage apart needs read().
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace quillane::PreferenceFile
