#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>

namespace testsupport {

// Spins the event loop until the condition holds or the time runs out; queued completions and
// worker-thread results arrive this way, so no test has to sleep for a fixed time.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

// Absolute path of a file under tests/ in the source tree (fixtures).
QString sourcePath(const QString &relative);

// The permission bits (rwx for user, group, others) of a file or folder; -1 when it can't be read.
int permissionBits(const QString &path);

// Runs `open`, which shows a modal folder dialog and waits for it, and returns the folder the
// dialog showed (empty when none came up); the dialog is cancelled.
QString folderShownByDialog(const std::function<void()> &open);

// A menu button as drawn: the clear columns between the end of its label and its menu arrow, and the
// arrow's width, in the button's own pixels (-1 when either can't be found).
struct MenuArrowSpacing
{
    int gap = -1;
    int arrowWidth = -1;
    qreal scale = 1;
};
MenuArrowSpacing menuArrowSpacing(QWidget *button);

// A personal word list of made-up words no dictionary holds, one a line and each of them
// longWordListLine bytes with its line break, filling at least `bytes`; its word at a line index.
constexpr qint64 longWordListLine = 15;
void writeLongWordList(const QString &path, qint64 bytes);
QString longWordListWord(qint64 line);

// Bytes the calling thread has read through the kernel so far (/proc/thread-self/io): what a
// thread read, whatever the code that read it.
qint64 bytesReadByThisThread();
// How many threads this process runs now, as the kernel lists them.
int threadsOfThisProcess();

// A temporary folder that is removed with the object; fails the test when it can't be made.
class TempDir
{
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Makes a sub-folder (and its parents) and returns its path.
    QString mkdir(const QString &relative) const;
    // Writes a file (making its folder) and returns its path.
    QString writeFile(const QString &relative, const QByteArray &contents) const;

private:
    QTemporaryDir m_dir;
};

// Folders a part of the application (libquillane-<name>.so) can't be loaded from: one without it,
// one where its file is not a library, and, given the folder of the part as built, copies of it cut
// short as an interrupted upgrade or copy leaves them (half of it, its first 4 KiB, nothing, its ELF
// header alone, its headers without the segments they name). Each folder is named after its case.
class UnloadablePartFolders
{
public:
    explicit UnloadablePartFolders(const QString &name, const QString &builtFolder = QString());
    QStringList paths() const { return m_paths; }
    // Why the part in `folder` can't be loaded, as the loader says it.
    QString reasonFor(const QString &folder) const;

private:
    QString m_fileName;
    TempDir m_root;
    QStringList m_paths;
};

// The last widget of type T under `parent` whose accessible name is `name`, as a screen reader finds
// a control; null when there is none.
template <typename T>
T *childNamed(const QWidget &parent, const QString &name)
{
    T *found = nullptr;
    for (T *child : parent.findChildren<T *>())
        if (child->accessibleName() == name)
            found = child;
    return found;
}

// Whether the whole of the widget lies inside its window: nothing of it is cut off by the window's edge.
inline bool wholeInWindow(const QWidget &widget)
{
    const QRect inWindow(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
    return widget.window()->rect().contains(inWindow);
}

} // namespace testsupport
