#include "platform/spelling/PersonalSpellChecker.h"
#include "platform/spelling/enchant/EnchantSpellChecker.h"
#include "tests/platform/spelling/EnchantFolderTest.h"
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <sys/stat.h>

namespace {

using namespace quillane;

// Debian's dictionaries with a personal word list in an enchant folder of the test's own.
class PersonalSpellCheckerTest : public EnchantFolderTest
{
protected:
    std::unique_ptr<PersonalSpellChecker> australian() const
    {
        return std::make_unique<PersonalSpellChecker>(std::make_unique<EnchantSpellChecker>("en_AU"), config.path());
    }
};

TEST_F(PersonalSpellCheckerTest, AddedWordsLastAndIgnoredWordsDoNot)
{
    {
        const std::unique_ptr<PersonalSpellChecker> checker = australian();
        ASSERT_FALSE(checker->isCorrect("Quillane"));
        EXPECT_TRUE(checker->addToPersonalDictionary("Quillane").ok());
        checker->ignore("Vellumcraft");
        EXPECT_TRUE(checker->isCorrect("Quillane"));
        EXPECT_TRUE(checker->isCorrect("Vellumcraft"));
        EXPECT_TRUE(checker->isCorrect("colour"));
        EXPECT_FALSE(checker->isCorrect("recieve"));
    }
    const std::unique_ptr<PersonalSpellChecker> later = australian();
    EXPECT_TRUE(later->isCorrect("Quillane"));
    EXPECT_FALSE(later->isCorrect("Vellumcraft"));
    QFile list(personalList("en_AU"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_FALSE(list.readAll().contains("Vellumcraft"));
}

TEST_F(PersonalSpellCheckerTest, UnsavableWordListKeepsTheWordForTheRun)
{
    // A folder where the list should be: nothing can write it (not even root, as tests may run).
    ASSERT_TRUE(QDir(config.path()).mkdir("en_AU.dic"));
    const std::unique_ptr<PersonalSpellChecker> checker = australian();
    ASSERT_EQ(checker->language(), "en_AU");
    const Result<void, QString> added = checker->addToPersonalDictionary("Quillane");
    EXPECT_FALSE(added.ok());
    EXPECT_TRUE(added.error().contains("could not be saved"));
    EXPECT_TRUE(checker->isCorrect("Quillane"));
    // Words the dictionary passes unasked stay out of a list other programs read.
    EXPECT_TRUE(checker->addToPersonalDictionary(QString(50000, u'a')).ok());
}

// A pipe never answers an opening with no writer, and a device reads without end: a checker with
// such a word list still comes back, checks with its dictionary, and says once why the list is not used.
TEST_F(PersonalSpellCheckerTest, AWordListThatIsNotAFileIsNeverOpened)
{
    const std::pair<const char *, const char *> cases[] = {
        {"pipe as the word list", "en_AU.dic"}, {"pipe as the exclusions", "en_AU.exc"}, {"device", "en_AU.dic"}};
    for (const auto &[name, file] : cases) {
        SCOPED_TRACE(name);
        const QString path = config.filePath(file);
        QFile::remove(config.filePath("en_AU.dic"));
        QFile::remove(config.filePath("en_AU.exc"));
        if (QByteArray(name) == "device")
            ASSERT_TRUE(QFile::link("/dev/zero", path));
        else
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        LogCapture log;
        auto made = std::make_shared<std::promise<bool>>();
        std::future<bool> checked = made->get_future();
        std::thread checking([made, folder = config.path()] {
            PersonalSpellChecker checker(std::make_unique<EnchantSpellChecker>("en_AU"), folder);
            made->set_value(checker.language() == "en_AU" && !checker.isCorrect("recieve"));
        });
        if (checked.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            checking.detach();
            FAIL() << "stuck opening " << file;
        }
        // The thread frees the checker, and enchant's providers with it: over before the test
        // ends, since the program's exit would otherwise finalize those providers alongside it.
        checking.join();
        EXPECT_TRUE(checked.get());
        EXPECT_EQ(log.messages().filter("is not a file").size(), 1) << log.messages().join('\n').toStdString();
    }
}

} // namespace
