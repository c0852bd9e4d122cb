/*
 * Gives tests shared help with waiting on the event loop, temporary files, measuring a drawn
 * button, answering a modal file dialog, reading process figures from /proc and making damaged
 * copies of a shared library. TempDir records failures in the running test and carries on, while
 * permissionBits() and bytesReadByThisThread() return -1 for a value they can't get.
 */
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <QTimer>

#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>

#include <utility>

namespace testsupport {

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0. Events are processed between tests because queued signals and timers would
    // otherwise not run while this loop holds the thread.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::yieldCurrentThread();
    }
    return true;
}

int permissionBits(const QString &path)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

QString sourcePath(const QString &relative)
{
    // The environment variable wins over the folder compiled in, so a built test can be pointed at
    // another source tree.
    QString root = qEnvironmentVariable("QUILLANE_TEST_SOURCE_DIR");
    if (root.isEmpty())
        root = QStringLiteral(QUILLANE_TEST_SOURCE_DIR_FALLBACK);
    return QDir(root).filePath(relative);
}

TempDir::TempDir()
{
    EXPECT_TRUE(m_dir.isValid()) << "could not make a temporary folder";
}

QString TempDir::mkdir(const QString &relative) const
{
    const QString p = m_dir.filePath(relative);
    EXPECT_TRUE(QDir().mkpath(p)) << p.toStdString();
    return p;
}

QString TempDir::writeFile(const QString &relative, const QByteArray &contents) const
{
    const QString p = m_dir.filePath(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << p.toStdString();
    f.write(contents);
    return p;
}

MenuArrowSpacing menuArrowSpacing(QWidget *button)
{
    const QImage drawn = button->grab().toImage();
    MenuArrowSpacing spacing;
    spacing.scale = drawn.devicePixelRatio();
    // Inside the frame: the columns with text or arrow in them.
    const int inset = int(3 * spacing.scale);
    QList<bool> inked;
    for (int x = inset; x < drawn.width() - inset; ++x) {
        bool ink = false;
        for (int y = inset; y < drawn.height() - inset && !ink; ++y)
            ink = qGray(drawn.pixel(x, y)) < 150;
        inked.append(ink);
    }
    // Read from the right: the last run of inked columns is the arrow, and the next ink to its
    // left ends the label. With ink in columns 0-20 and 26-32, arrowStarts is 26, labelEnds is 20
    // and the gap is 5. These are device pixels, so `scale` is needed to compare them with widget
    // sizes.
    const int arrowEnds = int(inked.lastIndexOf(true));
    if (arrowEnds < 0)
        return spacing;
    const int arrowStarts = int(inked.lastIndexOf(false, arrowEnds)) + 1;
    const int labelEnds = int(inked.lastIndexOf(true, arrowStarts - 1));
    if (labelEnds < 0)
        return spacing;
    spacing.gap = arrowStarts - labelEnds - 1;
    spacing.arrowWidth = arrowEnds - arrowStarts;
    return spacing;
}

QString folderShownByDialog(const std::function<void()> &open)
{
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            shown = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    // open() is expected to block in the dialog's own event loop, so the timer must already be
    // running: it fires inside that loop, notes the folder and rejects the dialog, which lets
    // open() return.
    poll.start(20);
    open();
    return shown;
}

QString longWordListWord(qint64 line)
{
    return QStringLiteral("zqlist%1").arg(line, 8, 10, QLatin1Char('0'));
}

void writeLongWordList(const QString &path, qint64 bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    QByteArray chunk;
    for (qint64 line = 0; line * longWordListLine < bytes; ++line) {
        chunk += longWordListWord(line).toLatin1() + '\n';
        if (chunk.size() >= 1 << 20)
            file.write(std::exchange(chunk, {}));
    }
    file.write(chunk);
    ASSERT_TRUE(file.flush());
}

qint64 bytesReadByThisThread()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // rchar counts the bytes returned by read calls, including those served from the page cache,
    // so it doesn't depend on whether a file was cached.
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

int threadsOfThisProcess()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

UnloadablePartFolders::UnloadablePartFolders(const QString &name, const QString &builtFolder)
    : m_fileName(QStringLiteral("libquillane-%1.so").arg(name))
{
    const QString &fileName = m_fileName;
    // No contents means a folder without the file; empty contents means a file of zero bytes.
    const auto add = [&](const QString &folder, std::optional<QByteArray> contents) {
        m_paths.append(m_root.mkdir(folder));
        if (contents)
            m_root.writeFile(folder + u'/' + fileName, *contents);
    };
    add(QStringLiteral("missing"), std::nullopt);
    add(QStringLiteral("not-a-library"), QByteArray("not a library"));
    if (builtFolder.isEmpty())
        return;

    QFile built(QDir(builtFolder).filePath(fileName));
    if (!built.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no built part at " << built.fileName().toStdString();
        return;
    }
    const QByteArray whole = built.readAll();
    Elf64_Ehdr header{};
    if (whole.size() < qsizetype(sizeof header)) {
        ADD_FAILURE() << built.fileName().toStdString() << " is not a library";
        return;
    }
    std::memcpy(&header, whole.constData(), sizeof header);
    // The end of the program header table: 9 entries of 56 bytes starting at 64 give 568. A copy
    // cut there still describes its segments but lacks the data that follows.
    const qsizetype headers = qsizetype(header.e_phoff + header.e_phnum * header.e_phentsize);
    add(QStringLiteral("half"), whole.left(whole.size() / 2));
    add(QStringLiteral("first-4-KiB"), whole.left(4096));
    add(QStringLiteral("empty"), QByteArray());
    add(QStringLiteral("elf-header-only"), whole.left(sizeof header));
    add(QStringLiteral("headers-without-segments"), whole.left(headers));
}

QString UnloadablePartFolders::reasonFor(const QString &folder) const
{
    return QFileInfo(folder).fileName() == QStringLiteral("missing")
               ? m_fileName + QStringLiteral(" is not installed")
               : m_fileName + QStringLiteral(" is damaged or incomplete");
}

} // namespace testsupport
