#include "platform/spelling/PersonalWordList.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace {

using namespace quillane;

// A user's enchant folder in the test's home.
class PersonalWordListTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }
    void write(const char *name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray contents(const char *name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::unique_ptr<PersonalWordList> open() const
    {
        return std::make_unique<PersonalWordList>(folder.path(), "en_US",
                                                  PersonalWordList::read(folder.path(), "en_US"));
    }

    QTemporaryDir folder{QDir::home().filePath("enchant-XXXXXX")};
};

// As enchant 2.3 answers for the same files (found by asking it).
TEST_F(PersonalWordListTest, ReadsTheListsAsEnchantDoes)
{
    // Clients' names whose UTF-8 ends in a byte that is a blank in Latin-1 (0x85, 0xA0), and a word
    // followed by a no-break space, which enchant keeps as part of the word.
    write("en_US.dic", QByteArray("quillane\nVellumzz\nMcDonaldzz\n# zzcomment\nzztrailing  \r\n\xff\xfezzbad\n"
                                  "  zzleading\n\nH\xc3\xa0\ncitt\xc3\xa0\n\xc5\x81ucj\xc4\x85\nLUND\xc3\x85\n"
                                  "\xd0\xa7\xd0\xb5\xd1\x80\xd0\xbd\xd1\x8b\xd1\x85\nzznbsp\xc2\xa0\nzzlast"));
    write("en_US.exc", "colour\n");
    const std::unique_ptr<PersonalWordList> list = open();
    const std::pair<const char *, std::optional<bool>> cases[] = {
        {"quillane", true},
        {"Quillane", true},
        {"QUILLANE", true},
        {"qUillane", std::nullopt},
        {"Vellumzz", true},
        {"VELLUMZZ", true},
        {"vellumzz", std::nullopt},
        {"McDonaldzz", true},
        {"MCDONALDZZ", std::nullopt},
        {"mcdonaldzz", std::nullopt},
        {"zzcomment", std::nullopt},
        {"zztrailing", true},
        {"zzlast", true},
        {"zzbad", std::nullopt},
        {"zzleading", std::nullopt},
        {"H\u00E0", true},
        {"citt\u00E0", true},
        {"\u0141ucj\u0105", true},
        {"LUND\u00C5", true},
        {"\u0427\u0435\u0440\u043D\u044B\u0445", true},
        {"zznbsp", std::nullopt},
        {"colour", false},
        {"Colour", false},
        {"COLOUR", false},
        {"house", std::nullopt},
    };
    for (const auto &[word, answer] : cases)
        EXPECT_EQ(list->contains(QString::fromUtf8(word)), answer) << word;
}

TEST_F(PersonalWordListTest, OnlyTheFirst2MBOfALongListAreRead)
{
    testsupport::writeLongWordList(path("en_US.dic"), 50 * 1024 * 1024);
    LogCapture log;
    const std::unique_ptr<PersonalWordList> list = open();
    const qint64 wholeLines = PersonalWordList::maxReadBytes / testsupport::longWordListLine;
    EXPECT_EQ(list->contains(testsupport::longWordListWord(0)), true);
    EXPECT_EQ(list->contains(testsupport::longWordListWord(wholeLines - 1)), true);
    // The line the limit cuts is left out whole, and so is everything after it.
    EXPECT_EQ(list->contains(testsupport::longWordListWord(wholeLines)), std::nullopt);
    EXPECT_EQ(list->contains(testsupport::longWordListWord(wholeLines).left(8)), std::nullopt);
    EXPECT_EQ(list->contains(testsupport::longWordListWord(50 * 1024 * 1024 / testsupport::longWordListLine)),
              std::nullopt);
    EXPECT_EQ(log.messages().filter("longer than 2 MB").size(), 1) << log.messages().join('\n').toStdString();
}

// A pipe never answers an opening with no writer, and a device reads without end: neither is
// read, and each says so once. A folder is no list at all.
TEST_F(PersonalWordListTest, AListThatIsNotAFileIsNeverRead)
{
    const std::pair<const char *, const char *> cases[] = {{"pipe as the word list", "en_US.dic"},
                                                           {"pipe as the exclusions", "en_US.exc"},
                                                           {"device", "en_US.dic"},
                                                           {"folder", "en_US.dic"}};
    for (const auto &[name, file] : cases) {
        SCOPED_TRACE(name);
        for (const char *list : {"en_US.dic", "en_US.exc"})
            QFile::remove(path(list));
        QDir(path("en_US.dic")).removeRecursively();
        const QByteArray kind(name);
        if (kind == "device")
            ASSERT_TRUE(QFile::link("/dev/zero", path(file)));
        else if (kind == "folder")
            ASSERT_TRUE(QDir(folder.path()).mkdir(file));
        else
            ASSERT_EQ(::mkfifo(QFile::encodeName(path(file)).constData(), 0600), 0);
        LogCapture log;
        auto made = std::make_shared<std::promise<PersonalWordList::Contents>>();
        std::future<PersonalWordList::Contents> read = made->get_future();
        std::thread([made, at = folder.path()] { made->set_value(PersonalWordList::read(at, "en_US")); }).detach();
        ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "stuck reading " << file;
        const PersonalWordList::Contents contents = read.get();
        EXPECT_TRUE(contents.words.isEmpty());
        EXPECT_TRUE(contents.excluded.isEmpty());
        EXPECT_EQ(log.messages().filter("is not a file").size(), kind == "folder" ? 0 : 1)
            << log.messages().join('\n').toStdString();
    }
}

// Another program changes the list, in place as enchant does or by putting a new file in its
// place as an editor does: the list is read again.
TEST_F(PersonalWordListTest, AChangedListIsReadAgain)
{
    write("en_US.dic", "zzfirst\n");
    const std::unique_ptr<PersonalWordList> list = open();
    QCoreApplication::processEvents();

    QFile appended(path("en_US.dic"));
    ASSERT_TRUE(appended.open(QIODevice::Append));
    appended.write("Quillanez\n");
    appended.close();
    EXPECT_TRUE(testsupport::waitUntil([&] { return list->contains("Quillanez") == true; }));

    const QString replacement = folder.filePath("en_US.dic.new");
    QFile replaced(replacement);
    ASSERT_TRUE(replaced.open(QIODevice::WriteOnly));
    replaced.write("Vellumz\n");
    replaced.close();
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(path("en_US.dic")).constData()),
              0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return list->contains("Vellumz") == true; }));
    EXPECT_EQ(list->contains("Quillanez"), std::nullopt);

    // And again after the new file changes in its turn: it is watched too.
    ASSERT_TRUE(appended.open(QIODevice::Append));
    appended.write("Quillanez\n");
    appended.close();
    EXPECT_TRUE(testsupport::waitUntil([&] { return list->contains("Quillanez") == true; }));
}

// A change to a 50 MB list is read again by a thread of its own: the main thread reads nothing of it.
TEST_F(PersonalWordListTest, AChangedLongListIsReadOffTheMainThread)
{
    testsupport::writeLongWordList(path("en_US.dic"), 50 * 1024 * 1024);
    const std::unique_ptr<PersonalWordList> list = open();
    int readings = 0;
    QObject::connect(list.get(), &PersonalWordList::reloaded, [&] { ++readings; });
    QCoreApplication::processEvents();
    const qint64 before = testsupport::bytesReadByThisThread();
    ASSERT_GE(before, 0);

    QFile appended(path("en_US.dic"));
    ASSERT_TRUE(appended.open(QIODevice::Append));
    appended.write("Quillanez\n");
    appended.close();
    ASSERT_TRUE(testsupport::waitUntil([&] { return readings > 0; }, 30000));
    EXPECT_EQ(list->contains(testsupport::longWordListWord(0)), true);
    EXPECT_LT(testsupport::bytesReadByThisThread() - before, 1024 * 1024);
}

TEST_F(PersonalWordListTest, AddedWordsAreAppendedAsEnchantAppendsThem)
{
    write("en_US.dic", "zzfirst");
    write("en_US.exc", "colour\nother\n");
    const std::unique_ptr<PersonalWordList> list = open();
    EXPECT_TRUE(list->add("Quillane").ok());
    EXPECT_EQ(list->contains("Quillane"), true);
    EXPECT_EQ(contents("en_US.dic"), "zzfirst\nQuillane\n");
    // A word taken out of the dictionary comes back in, in the file too.
    EXPECT_TRUE(list->add("colour").ok());
    EXPECT_EQ(list->contains("colour"), true);
    EXPECT_TRUE(testsupport::waitUntil([&] { return contents("en_US.exc") == "other\n"; }));

    // A list no one has started yet is made, with its folder.
    PersonalWordList fresh(folder.filePath("new/enchant"), "en_US", {});
    EXPECT_TRUE(fresh.add("Quillane").ok());
    QFile made(folder.filePath("new/enchant/en_US.dic"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), "Quillane\n");
}

// Nothing can write a folder or a pipe without a reader (not even root, as tests may run); the
// word still passes, and the add never waits.
TEST_F(PersonalWordListTest, AWordThatCannotBeSavedStillPasses)
{
    for (const char *kind : {"folder", "pipe"}) {
        SCOPED_TRACE(kind);
        QFile::remove(path("en_US.dic"));
        QDir(path("en_US.dic")).removeRecursively();
        if (QByteArray(kind) == "folder")
            ASSERT_TRUE(QDir(folder.path()).mkdir("en_US.dic"));
        else
            ASSERT_EQ(::mkfifo(QFile::encodeName(path("en_US.dic")).constData(), 0600), 0);
        const std::unique_ptr<PersonalWordList> list = open();
        const Result<void, QString> added = list->add("Quillane");
        EXPECT_FALSE(added.ok());
        EXPECT_TRUE(added.error().contains("could not be saved")) << added.error().toStdString();
        EXPECT_EQ(list->contains("Quillane"), true);
    }
}

} // namespace
