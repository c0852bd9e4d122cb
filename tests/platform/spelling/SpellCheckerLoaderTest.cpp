#include "platform/spelling/SpellCheckerLoader.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace quillane;

class NamedChecker final : public SpellChecker
{
public:
    QString language() const override { return "en_AU"; }
    bool isCorrect(const QString &) override { return true; }
    QStringList suggestions(const QString &, int) override { return {}; }
    Result<void, QString> addToPersonalDictionary(const QString &) override { return {}; }
    void ignore(const QString &) override {}
};

TEST(SpellCheckerLoader, MakesOneCheckerOnceAndSkipsCallersThatAreGone)
{
    std::atomic<int> made = 0;
    SpellCheckerLoader loader([&] {
        ++made;
        return std::make_unique<NamedChecker>();
    });
    QObject first;
    auto gone = std::make_unique<QObject>();
    std::shared_ptr<SpellChecker> firstGot;
    bool goneCalled = false;
    loader.whenReady(&first, [&](std::shared_ptr<SpellChecker> checker) { firstGot = checker; });
    loader.whenReady(gone.get(), [&](std::shared_ptr<SpellChecker>) { goneCalled = true; });
    gone.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return firstGot != nullptr; }));
    EXPECT_FALSE(goneCalled);

    // A later caller gets the same checker, on a later turn of the event loop.
    QObject later;
    std::shared_ptr<SpellChecker> laterGot;
    loader.whenReady(&later, [&](std::shared_ptr<SpellChecker> checker) { laterGot = checker; });
    EXPECT_EQ(laterGot, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return laterGot != nullptr; }));
    EXPECT_EQ(laterGot, firstGot);
    EXPECT_EQ(made, 1);
}

std::atomic<bool> childsCheckerMade = false;

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// A program that quits while its checker is still being made, by a maker that waits to open a
// pipe as one on a file system that stops answering waits: run by the test below, which opens the
// pipe's other end, or never does. It says when its application object ends, before the loader
// waits there, and whether the checker was made before its exit started.
TEST(SpellCheckerLoader, ChildQuitsWhileItsCheckerIsMade)
{
    const QByteArray pipe = qgetenv("QUILLANE_TEST_MAKER_PIPE");
    if (pipe.isEmpty())
        GTEST_SKIP() << "run by TheEndWaitsForACheckerBeingMadeButNotForever";
    static SpellCheckerLoader loader([pipe] {
        const int fd = ::open(pipe.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        childsCheckerMade = true;
        return std::make_unique<NamedChecker>();
    });
    QObject panel;
    loader.whenReady(&panel, [](std::shared_ptr<SpellChecker>) {});
    qAddPostRoutine([] { say("ending"); });
    std::atexit([] { say(childsCheckerMade ? "made before the exit" : "the exit began while making"); });
}

TEST(SpellCheckerLoader, TheEndWaitsForACheckerBeingMadeButNotForever)
{
    struct Case
    {
        const char *name;
        bool answers;
        const char *said;
    };
    const Case cases[] = {
        {"the making ends soon after the quit", true, "made before the exit"},
        {"the making never ends", false, "the exit began while making"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir folder;
        const QByteArray pipe = QFile::encodeName(folder.filePath("word-list"));
        ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUILLANE_TEST_MAKER_PIPE", QString::fromLocal8Bit(pipe));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=SpellCheckerLoader.ChildQuitsWhileItsCheckerIsMade"});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                output += child.readAllStandardOutput();
                return output.contains("ending\n") || child.state() == QProcess::NotRunning;
            },
            30000));
        QElapsedTimer ending;
        ending.start();
        int answer = -1;
        if (c.answers) {
            // Half the end's wait: past the end of an application object that does not wait for
            // the making (tens of milliseconds), within one that does. Held open for reading and
            // writing, the pipe then lets the child's open through.
            child.waitForFinished(int(SpellCheckerLoader::endWait.count() / 2));
            answer = ::open(pipe.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        }
        const bool ended = child.state() == QProcess::NotRunning || child.waitForFinished(30000);
        if (answer >= 0)
            ::close(answer);
        ASSERT_TRUE(ended);
        output += child.readAllStandardOutput();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_TRUE(output.contains(QByteArray(c.said) + '\n')) << output.toStdString();
        if (!c.answers) {
            EXPECT_LT(ending.elapsed(), (SpellCheckerLoader::endWait + std::chrono::seconds(3)).count())
                << "the end waited for a maker that does not answer";
        }
    }
}

} // namespace
