#include "platform/spelling/SpellingPart.h"
#include "platform/spelling/PersonalSpellChecker.h"
#include "platform/spelling/PersonalWordList.h"
#include "platform/spelling/SpellCheckerLoader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;

// The part as the build made it, loaded by this program as the application loads it.
const QStringList builtSpellingParts{QStringLiteral(QUILLANE_PART_DIR)};

TEST(SpellingPart, TheBuiltPartChecksWithTheLocalesDictionary)
{
    const std::unique_ptr<SpellChecker> checker = SpellingPart::makeChecker("en_AU", builtSpellingParts);
    ASSERT_TRUE(checker);
    EXPECT_EQ(checker->language(), "en_AU");
    EXPECT_TRUE(checker->isCorrect("colour"));
    EXPECT_FALSE(checker->isCorrect("recieve"));
    EXPECT_TRUE(checker->suggestions("recieve", 5).contains("receive"));
}

// Without the part (or with one cut short, which is refused before it is loaded) a body is checked
// as it is without a dictionary: nothing is marked, nothing is offered, and the log says why once.
TEST(SpellingPart, APartThatIsMissingBrokenOrCutShortPassesEveryWord)
{
    const testsupport::UnloadablePartFolders folders(QStringLiteral("spelling"), builtSpellingParts.first());
    for (const QString &folder : folders.paths()) {
        SCOPED_TRACE(folder.toStdString());
        LogCapture log;
        const std::unique_ptr<SpellChecker> checker = SpellingPart::makeChecker("en_AU", {folder});
        ASSERT_TRUE(checker);
        EXPECT_EQ(checker->language(), QString());
        EXPECT_TRUE(checker->isCorrect("recieve"));
        EXPECT_TRUE(checker->suggestions("recieve", 5).isEmpty());
        EXPECT_TRUE(checker->addToPersonalDictionary("Quillane").ok());
        checker->ignore("Vellumcraft");
        EXPECT_EQ(log.messages().filter("Spelling is not checked: " + folders.reasonFor(folder)).size(), 1)
            << log.messages().join('\n').toStdString();
    }
}

// Debian's US dictionary through the part, with a 50 MB personal word list that the user adds a
// word to, and then another enchant program (enchant-2) too: checking words as typing does never
// has the main thread read the list, and each program sees the other's word.
TEST(SpellingPart, ALongWordListThatChangesIsNeverReadByTheMainThread)
{
    QTemporaryDir enchant(QDir::home().filePath("enchant-XXXXXX"));
    ASSERT_TRUE(enchant.isValid());
    const QString list = enchant.filePath("en_US.dic");
    testsupport::writeLongWordList(list, 50 * 1024 * 1024);
    qputenv("ENCHANT_CONFIG_DIR", QFile::encodeName(enchant.path()));
    const std::unique_ptr<SpellChecker> checker = SpellingPart::makeChecker("en_US", builtSpellingParts);
    qunsetenv("ENCHANT_CONFIG_DIR");
    ASSERT_EQ(checker->language(), "en_US");
    QCoreApplication::processEvents();
    const qint64 before = testsupport::bytesReadByThisThread();
    ASSERT_GE(before, 0);
    const auto typing = [&] {
        EXPECT_TRUE(checker->isCorrect("receive"));
        EXPECT_FALSE(checker->isCorrect("recieve"));
        EXPECT_TRUE(checker->isCorrect(testsupport::longWordListWord(0)));
        // Past the first 2 MB.
        EXPECT_FALSE(checker->isCorrect(testsupport::longWordListWord(1000000)));
    };

    EXPECT_TRUE(checker->addToPersonalDictionary("Vellumz").ok());
    typing();
    EXPECT_TRUE(checker->isCorrect("Vellumz"));
    EXPECT_LT(testsupport::bytesReadByThisThread() - before, 1024 * 1024) << "after Add to Dictionary";

    auto *personal = dynamic_cast<PersonalSpellChecker *>(checker.get());
    ASSERT_NE(personal, nullptr);
    int readings = 0;
    QObject::connect(&personal->wordList(), &PersonalWordList::reloaded, [&] { ++readings; });
    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ENCHANT_CONFIG_DIR", enchant.path());
    other.setProcessEnvironment(environment);
    other.start("enchant-2", {"-d", "en_US", "-a"});
    ASSERT_TRUE(other.waitForStarted(10000));
    other.write("Vellumz\n*Quillanez\n#\n");
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(120000));
    EXPECT_EQ(other.readAllStandardOutput().split('\n').value(1), "*") << "enchant-2 does not see the word added";
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            typing();
            return readings > 0;
        },
        30000));
    EXPECT_LT(testsupport::bytesReadByThisThread() - before, 1024 * 1024) << "after another program's word";
    QFile written(list);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(written.seek(written.size() - 18));
    EXPECT_EQ(written.readAll(), "Vellumz\nQuillanez\n");
}

// Clients' names added to the dictionary through the part, with Debian's US dictionary, are still
// taken after a restart: the next checker reads them back from the word list.
TEST(SpellingPart, NamesAddedToTheDictionaryStayAddedAfterARestart)
{
    const testsupport::TempDir enchant;
    qputenv("ENCHANT_CONFIG_DIR", QFile::encodeName(enchant.path()));
    const QStringList names{u"H\u00E0"_s, u"citt\u00E0"_s, u"\u0141ucj\u0105"_s, u"LUND\u00C5"_s,
                            u"\u0427\u0435\u0440\u043D\u044B\u0445"_s};
    {
        const std::unique_ptr<SpellChecker> checker = SpellingPart::makeChecker("en_US", builtSpellingParts);
        ASSERT_EQ(checker->language(), "en_US");
        for (const QString &name : names) {
            EXPECT_FALSE(checker->isCorrect(name)) << "the dictionary knows " << name.toStdString();
            EXPECT_TRUE(checker->addToPersonalDictionary(name).ok());
            EXPECT_TRUE(checker->isCorrect(name)) << name.toStdString();
        }
    }
    const std::unique_ptr<SpellChecker> restarted = SpellingPart::makeChecker("en_US", builtSpellingParts);
    qunsetenv("ENCHANT_CONFIG_DIR");
    ASSERT_EQ(restarted->language(), "en_US");
    for (const QString &name : names)
        EXPECT_TRUE(restarted->isCorrect(name)) << name.toStdString() << " is marked after a restart";
    EXPECT_FALSE(restarted->isCorrect(u"recieve"_s));
}

// The smallest program that asks the application's loader for its checker, as a panel does, and
// quits at once: run by the test below in a process of its own.
TEST(SpellingPart, ChildAsksForTheCheckerAndQuits)
{
    if (qEnvironmentVariableIsEmpty("QUILLANE_TEST_LOADER_CHILD"))
        GTEST_SKIP() << "run by QuitsAtOnceWhateverTheWordListIs";
    PartLoader::setDefaultFolders(builtSpellingParts);
    QObject panel;
    SpellCheckerLoader::system().whenReady(&panel, [](std::shared_ptr<SpellChecker>) {});
    QCoreApplication::processEvents();
    std::printf("quitting\n");
    std::fflush(stdout);
    // The application object ends with the program, waiting for the work of the pool.
}

// A pipe as the personal word list: the program that loads the checker still quits within 2 s, and
// the checker is never stuck opening the pipe.
TEST(SpellingPart, QuitsAtOnceWhateverTheWordListIs)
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
                {"--gtest_filter=SpellingPart.ChildAsksForTheCheckerAndQuits"});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return child.canReadLine() || child.state() == QProcess::NotRunning; }, 30000));
    QElapsedTimer quitting;
    quitting.start();
    // A child that has ended already has nothing left to wait for: waitForFinished says false then.
    const bool ended = child.state() == QProcess::NotRunning || child.waitForFinished(2000);
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "still running " << quitting.elapsed() << " ms after its quit";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}

} // namespace
