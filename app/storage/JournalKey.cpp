#include "app/storage/JournalKey.h"

#include "app/storage/PrivateFolder.h"
#include "platform/core/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcJournalKey, "com.quillane.JournalKey")

using logging::privatePath;

enum class KeyRead {
    read,
    missing,
    damaged,    // something else under its name, or a file anyone else could read or write
    unavailable // a failure that says nothing of the file: it is left as it is
};

KeyRead readKey(const QByteArray &path, QByteArray &key)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return KeyRead::missing;
        return errno == ELOOP || errno == EACCES || errno == ENXIO ? KeyRead::damaged : KeyRead::unavailable;
    }
    struct stat st
    {};
    KeyRead outcome = KeyRead::unavailable;
    if (::fstat(fd, &st) == 0) {
        outcome = KeyRead::damaged;
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0
            && st.st_size == JournalKey::size) {
            key.resize(JournalKey::size);
            qsizetype got = 0;
            while (got < key.size()) {
                const ssize_t n = ::read(fd, key.data() + got, size_t(key.size() - got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                got += n;
            }
            if (got == key.size())
                outcome = KeyRead::read;
        }
    }
    ::close(fd);
    return outcome;
}

// A new key, written whole under a name of its own and then put in place in one step: linked
// beside no other (a key another process made first wins, and is the one read), or renamed over
// a damaged one.
bool placeNewKey(const QString &folder, const QByteArray &path, bool replacing)
{
    QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.journal.key-XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return false;
    std::array<quint32, JournalKey::size / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const char *bytes = reinterpret_cast<const char *>(words.data());
    bool ok = ::write(fd, bytes, JournalKey::size) == JournalKey::size && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        if (replacing)
            ok = ::rename(temporary.constData(), path.constData()) == 0;
        else
            ok = ::link(temporary.constData(), path.constData()) == 0 || errno == EEXIST;
    }
    const int e = errno;
    ::unlink(temporary.constData()); // gone already when renamed
    if (!ok)
        qCWarning(lcJournalKey, "Could not make a journal key: %s", std::strerror(e));
    return ok;
}

} // namespace

QString JournalKey::defaultPath()
{
    const QString data = PrivateFolder::dataHome();
    return data.isEmpty() ? QString() : data + QStringLiteral("/quillane/journal.key");
}

std::optional<JournalKey> JournalKey::load(const QString &path)
{
    const QString folder = QFileInfo(path).path();
    if (path.isEmpty() || !PrivateFolder::make(folder)) {
        qCWarning(lcJournalKey, "No private folder for the journal key: %s", qUtf8Printable(privatePath(folder)));
        return std::nullopt;
    }
    const QByteArray name = QFile::encodeName(path);
    // Made at most once here; a second look reads what this or another process put in place.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QByteArray key;
        switch (readKey(name, key)) {
        case KeyRead::read:
            return JournalKey(key);
        case KeyRead::unavailable:
            qCWarning(lcJournalKey, "Could not read the journal key: %s", std::strerror(errno));
            return std::nullopt;
        case KeyRead::missing:
            if (!placeNewKey(folder, name, false))
                return std::nullopt;
            break;
        case KeyRead::damaged:
            qCWarning(lcJournalKey, "The journal key is damaged; making a new one");
            if (!placeNewKey(folder, name, true))
                return std::nullopt;
            break;
        }
    }
    return std::nullopt;
}

QByteArray JournalKey::digest(const QString &folderPath, const QString &stagingName,
                              const QByteArray &journalBytes) const
{
    // Each part ends in a NUL, which no path or name holds, so no two placements read alike.
    QMessageAuthenticationCode code(QCryptographicHash::Sha256, m_key);
    code.addData(QByteArrayLiteral("quillane placement journal\0"));
    code.addData(QFile::encodeName(folderPath) + '\0');
    code.addData(QFile::encodeName(stagingName) + '\0');
    code.addData(journalBytes);
    return code.result().toHex();
}

bool JournalKey::verifies(const QString &folderPath, const QString &stagingName, const QByteArray &journalBytes,
                          const QByteArray &digest) const
{
    const QByteArray expected = this->digest(folderPath, stagingName, journalBytes);
    if (digest.size() != expected.size())
        return false;
    // Compared in full whatever differs, so the time taken tells nothing of the digest.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected.at(i) ^ digest.at(i));
    return difference == 0;
}

} // namespace quillane
