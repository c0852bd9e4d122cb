#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillane {

// The user's own secret, which marks the placement journals this user's Quillane writes. A journal
// names files by names and stamps that anyone who can look into a shared folder can read, so anyone
// who can write that folder could plant one; a digest only this key can make is what tells ours
// from theirs.
//
// Random bytes in "journal.key" in the private data folder ($XDG_DATA_HOME/quillane), mode 0600,
// read only while it is a regular file of this user's that no one else may read or write. A key
// missing or damaged is made anew, which makes the journals sealed with the old one foreign: the
// saves they belong to are then left as they stand rather than finished.
class JournalKey
{
public:
    static constexpr qsizetype size = 32;

    // The key at `path`, made when missing or damaged; nothing (logged) when none can be read or made.
    static std::optional<JournalKey> load(const QString &path = defaultPath());
    // "<data home>/quillane/journal.key"; empty when there is no data home.
    static QString defaultPath();

    // The digest (HMAC-SHA-256, hex) of a journal's bytes, bound to where the journal lies: the save
    // folder and the name of the staging folder in it. A journal copied into another staging folder
    // or another save folder has another digest.
    QByteArray digest(const QString &folderPath, const QString &stagingName, const QByteArray &journalBytes) const;
    bool verifies(const QString &folderPath, const QString &stagingName, const QByteArray &journalBytes,
                  const QByteArray &digest) const;

private:
    explicit JournalKey(QByteArray key) : m_key(std::move(key)) {}

    QByteArray m_key;
};

} // namespace quillane
