#pragma once

#include "platform/core/Result.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QFileSystemWatcher;

namespace quillane {

// The user's personal word list for one language, in the files enchant keeps it in: the words
// added (`<language>.dic`) and the words taken out of the dictionary (`<language>.exc`), one a
// line, shared with every other program that spells through enchant. It is read off the main
// thread, at most its first 2 MB, and read again whenever another program changes it; the words
// of the last reading answer meanwhile. Main thread only, but for `read`.
class PersonalWordList : public QObject
{
    Q_OBJECT

public:
    // What one reading of the two files found.
    struct Contents
    {
        QSet<QString> words;
        QSet<QString> excluded;
        // The files' identity, size and change time as read, to tell a later change.
        QByteArray stamp;
    };

    // The most of each file that is read: a list typed by hand holds a few thousand words; one
    // that is longer is cut here rather than hold up spelling for seconds.
    static constexpr qint64 maxReadBytes = 2 * 1024 * 1024;

    // Reads the lists of `language` in `folder` as enchant reads them. Regular files only (a pipe
    // would never answer, a device never end), each at most maxReadBytes. Takes as long as the
    // files do: any thread but the main one. Each file cut or refused is one log line.
    static Contents read(const QString &folder, const QString &language);

    // Answers with `contents`, read where this is made (any thread), and from the main thread's
    // next turn watches the files, reading them again when they change.
    PersonalWordList(const QString &folder, const QString &language, Contents contents);
    ~PersonalWordList() override;

    // True for a word in the list, false for one taken out, none for a word the list says
    // nothing about. A word in small letters also stands for its capitalised and upper-case
    // forms, a capitalised one for its upper-case form.
    std::optional<bool> contains(const QString &word) const;

    // Appends the word to the list, as enchant does, and answers for it at once. When the file
    // cannot be written the word still passes for as long as this lives, and the error says so.
    Result<void, QString> add(const QString &word);

    QString wordsPath() const;
    QString excludedPath() const;

signals:
    // The files were read again after a change, and their words answer from now on.
    void reloaded();

private:
    void startWatching();
    void readAgain();
    void dropExcluded(const QString &word);

    QString m_folder;
    QString m_language;
    Contents m_contents;
    // Added in this run: they pass whatever a reading begun before them or cut at the limit says.
    QSet<QString> m_added;
    QFileSystemWatcher *m_watcher = nullptr;
    bool m_reading = false;
    bool m_changedWhileReading = false;
};

} // namespace quillane
