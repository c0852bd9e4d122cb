/*
 * Checks that stores opened on one folder act as a single store. Two instances in one process see
 * each other's writes without reopening, and two processes adding to one counter through update()
 * lose nothing.
 */
#include "platform/core/AppGroupStore.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace quillane;

namespace {

TEST(AppGroupStore, AnotherProgramsWriteIsSeenAtOnce)
{
    testsupport::TempDir dir;
    AppGroupStore app(dir.path());
    AppGroupStore helper(dir.path());
    app.setBool(QStringLiteral("enableNewFileMenu"), true);
    helper.setString(QStringLiteral("currentFinderDirectory"), QStringLiteral("/home/jo/Clients/013456"));

    EXPECT_TRUE(helper.boolean(QStringLiteral("enableNewFileMenu")));
    EXPECT_EQ(app.string(QStringLiteral("currentFinderDirectory")), QStringLiteral("/home/jo/Clients/013456"));
    EXPECT_EQ(testsupport::permissionBits(app.filePath()), 0600);
    EXPECT_EQ(testsupport::permissionBits(app.lockPath()), 0600);
}

// Two processes bump one counter many times each: with every read-modify-write under the lock,
// no increment is lost.
TEST(AppGroupStore, ReadModifyWriteFromTwoProcessesLosesNothing)
{
    testsupport::TempDir dir;
    const QString key = QStringLiteral("counter");
    constexpr int perProcess = 100;
    auto bump = [&](AppGroupStore &store) {
        for (int i = 0; i < perProcess; ++i) {
            store.update([&](PreferenceMap &values) {
                // Whichever process comes first finds no counter and starts from 0.
                const qint64 n = values.contains(key) ? std::get<qint64>(values.value(key)) : 0;
                values.insert(key, n + 1);
            });
        }
    };

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each process opens its own store after the fork, so neither works through one inherited
        // from the other.
        AppGroupStore store(dir.path());
        bump(store);
        // Leaves without running destructors, so the child's copy of the temporary folder object
        // can't clean up while the parent still works there.
        _exit(0);
    }
    AppGroupStore store(dir.path());
    bump(store);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(store.integer(key), 2 * perProcess);
}

} // namespace
