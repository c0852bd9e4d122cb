#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <QTemporaryDir>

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

// A personal word list of made-up words no dictionary holds, one a line and each of them
// longWordListLine bytes with its line break, filling at least `bytes`; its word at a line index.
constexpr qint64 longWordListLine = 15;
void writeLongWordList(const QString &path, qint64 bytes);
QString longWordListWord(qint64 line);

// Bytes the calling thread has read through the kernel so far (/proc/thread-self/io): what a
// thread read, whatever the code that read it.
qint64 bytesReadByThisThread();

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

// Two folders a part of the application (libquillane-<name>.so) can't be loaded from: one without
// it, and one where its file is not a library.
class UnloadablePartFolders
{
public:
    explicit UnloadablePartFolders(const QString &name)
    {
        m_broken.writeFile(QStringLiteral("libquillane-%1.so").arg(name), "not a library");
    }
    QStringList paths() const { return {m_empty.path(), m_broken.path()}; }

private:
    TempDir m_empty;
    TempDir m_broken;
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
