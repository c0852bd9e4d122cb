/*
 * Checks where the instance lock file is placed and who can hold it. The path test steers
 * defaultPath through three environment variables and then looks at the disk, because the call is
 * expected to create the private folder as well as name the file. The holder test sets two lock
 * objects against each other on one file and hands the lock over by destroying the first while a
 * child process is still running.
 */
#include "platform/desktop/InstanceLock.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillane;

namespace {

// lstat examines a link itself, so a link can't pass for the folder it leads to. -1 equals no real
// mode, as the mask leaves 0 to 0777.
int modeOf(const QString &path)
{
    struct stat st
    {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Sets variables for the life of the object; restores them after.
class Environment
{
public:
    ~Environment()
    {
        // A null value means the variable was not set before; one set to nothing is empty but not
        // null, and is put back as such.
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }
    void set(const QByteArray &name, const QString &value)
    {
        // Only the first call for a name saves, so setting it twice still restores the value from
        // before this object.
        if (!m_saved.contains(name))
            m_saved.insert(name, qgetenv(name.constData()));
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), QFile::encodeName(value));
    }

private:
    QMap<QByteArray, QByteArray> m_saved;
};

TEST(InstanceLockTest, LivesInTheRuntimeFolderElseInTheUsersCacheAndNeverInAFolderOthersCanReach)
{
    testsupport::TempDir dir;
    const QString runtime = dir.mkdir("runtime");
    const QString wide = dir.mkdir("wide");
    const QString cache = dir.mkdir("cache");
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(
        QFile::setPermissions(wide, QFile::permissions(wide) | QFile::ReadOther | QFile::ExeOther | QFile::WriteOther));
    // A link where our folder belongs might lead anywhere.
    const QString trap = dir.mkdir("trap");
    const QString linkedCache = dir.mkdir("linked-cache");
    ASSERT_TRUE(QFile::link(trap, linkedCache + "/quillane"));

    struct Case
    {
        const char *name;
        QString runtime;
        QString cache;
        QString home;
        QString expected;
    };
    const Case cases[] = {
        {"a private runtime folder", runtime, cache, {}, runtime + "/quillane/instance.lock"},
        {"a runtime folder others can enter", wide, cache, {}, cache + "/quillane/instance.lock"},
        {"a relative runtime folder", "runtime", cache, {}, cache + "/quillane/instance.lock"},
        {"no runtime folder, the cache under home", {}, {}, dir.path(), dir.path() + "/.cache/quillane/instance.lock"},
        {"a link in place of our folder", {}, linkedCache, {}, {}},
        {"nowhere", {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so one case's variables are restored before the next sets its
        // own.
        Environment env;
        env.set("XDG_RUNTIME_DIR", c.runtime);
        env.set("XDG_CACHE_HOME", c.cache);
        env.set("HOME", c.home);
        EXPECT_EQ(InstanceLock::defaultPath().toStdString(), c.expected.toStdString());
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(modeOf(QFileInfo(c.expected).absolutePath()), 0700);
        }
    }
    // Neither rejected place was touched: nothing was created through the link or in the folder
    // open to others.
    EXPECT_TRUE(QDir(trap).isEmpty());
    EXPECT_FALSE(QFile::exists(wide + "/quillane"));
}

TEST(InstanceLockTest, OneHolderAtATimeAndNoProgramItStartsKeepsIt)
{
    testsupport::TempDir dir;
    const QString path = dir.filePath("instance.lock");
    auto first = std::make_unique<InstanceLock>(path);
    ASSERT_EQ(first->tryAcquire(), InstanceLock::State::acquired);
    // Asking again while holding is no conflict with oneself.
    EXPECT_EQ(first->tryAcquire(), InstanceLock::State::acquired);
    EXPECT_EQ(modeOf(path), 0600);

    // A program started by the holder outlives it without holding the lock.
    QProcess child;
    child.start("sleep", {"30"});
    ASSERT_TRUE(child.waitForStarted());

    InstanceLock second(path);
    EXPECT_EQ(second.tryAcquire(), InstanceLock::State::heldElsewhere);
    first.reset();
    // The child still sleeps here; a lock it had inherited would give heldElsewhere.
    EXPECT_EQ(second.tryAcquire(), InstanceLock::State::acquired);
    child.kill();
    child.waitForFinished();

    // With no path or no parent folder the answer is unavailable, which callers can tell from
    // another holder.
    EXPECT_EQ(InstanceLock(QString()).tryAcquire(), InstanceLock::State::unavailable);
    EXPECT_EQ(InstanceLock(dir.filePath("missing/instance.lock")).tryAcquire(), InstanceLock::State::unavailable);
}

} // namespace
