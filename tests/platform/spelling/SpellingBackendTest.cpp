#include "platform/spelling/SpellCheckerLoader.h"
#include "platform/spelling/SpellingBackend.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

namespace {

using namespace quillane;

// The part as the build made it, loaded by this program as the application loads it.
const QStringList builtSpellingParts{QStringLiteral(QUILLANE_MODULE_DIR)};

TEST(SpellingBackend, TheBuiltPartChecksWithTheLocalesDictionary)
{
    const std::unique_ptr<SpellChecker> checker = SpellingBackend::makeChecker("en_AU", builtSpellingParts);
    ASSERT_TRUE(checker);
    EXPECT_EQ(checker->language(), "en_AU");
    EXPECT_TRUE(checker->isCorrect("colour"));
    EXPECT_FALSE(checker->isCorrect("recieve"));
    EXPECT_TRUE(checker->suggestions("recieve", 5).contains("receive"));
}

// Without the part a body is checked as it is without a dictionary: nothing is marked, nothing is
// offered, and the log says why once.
TEST(SpellingBackend, APartThatIsMissingOrBrokenPassesEveryWord)
{
    const testsupport::UnloadablePartFolders folders(QStringLiteral("spelling"));
    for (const QString &folder : folders.paths()) {
        SCOPED_TRACE(folder.toStdString());
        LogCapture log;
        const std::unique_ptr<SpellChecker> checker = SpellingBackend::makeChecker("en_AU", {folder});
        ASSERT_TRUE(checker);
        EXPECT_EQ(checker->language(), QString());
        EXPECT_TRUE(checker->isCorrect("recieve"));
        EXPECT_TRUE(checker->suggestions("recieve", 5).isEmpty());
        EXPECT_TRUE(checker->addToPersonalDictionary("Quillane").ok());
        checker->ignore("Vellumcraft");
        EXPECT_EQ(log.messages().filter("Spelling is not checked").size(), 1)
            << log.messages().join('\n').toStdString();
    }
}

// The smallest program that asks the application's loader for its checker, as a panel does, and
// quits at once: run by the test below in a process of its own.
TEST(SpellingBackend, ChildAsksForTheCheckerAndQuits)
{
    if (qEnvironmentVariableIsEmpty("QUILLANE_TEST_LOADER_CHILD"))
        GTEST_SKIP() << "run by QuitsAtOnceWhateverTheWordListIs";
    BackendModule::setDefaultFolders(builtSpellingParts);
    QObject panel;
    SpellCheckerLoader::system().whenReady(&panel, [](std::shared_ptr<SpellChecker>) {});
    QCoreApplication::processEvents();
    std::printf("quitting\n");
    std::fflush(stdout);
    // The application object ends with the program, waiting for the work of the pool.
}

// A pipe as the personal word list: the program that loads the checker still quits within 2 s, and
// the checker is never stuck opening the pipe.
TEST(SpellingBackend, QuitsAtOnceWhateverTheWordListIs)
{
    const testsupport::TempDir enchant;
    for (const char *tag : {"en_AU", "en_GB", "en_US"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(enchant.filePath(QString::fromLatin1(tag) + ".dic")).constData(), 0600),
                  0);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUILLANE_TEST_LOADER_CHILD", "1");
    environment.insert("ENCHANT_CONFIG_DIR", enchant.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=SpellingBackend.ChildAsksForTheCheckerAndQuits"});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return child.canReadLine() || child.state() == QProcess::NotRunning; }, 30000));
    QElapsedTimer quitting;
    quitting.start();
    const bool ended = child.waitForFinished(2000);
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "still running " << quitting.elapsed() << " ms after its quit";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}

} // namespace
