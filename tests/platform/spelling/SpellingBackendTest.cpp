#include "platform/spelling/SpellingBackend.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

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

} // namespace
