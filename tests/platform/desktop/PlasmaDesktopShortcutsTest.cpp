/*
 * Gives the reader shortcut files, from fixtures or written on the spot, and checks which key
 * combinations it reports as held. The path goes to the constructor, heldCombinations reads the
 * file, and what was passed over is looked for in the captured log. parseShortcut is also tried
 * alone on single shortcuts. The last test puts a snapshot over the reader and changes the file on
 * disk; nobody tells the snapshot to read again, so it has to notice by itself.
 */
#include "platform/desktop/PlasmaDesktopShortcuts.h"
#include "platform/desktop/DesktopShortcutsSnapshot.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <sys/stat.h>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;

constexpr HotKeyModifiers Ctrl = HotKeyModifier::Control;
constexpr HotKeyModifiers Alt = HotKeyModifier::Alt;
constexpr HotKeyModifiers Shift = HotKeyModifier::Shift;
constexpr HotKeyModifiers Super = HotKeyModifier::Super;

TEST(PlasmaDesktopShortcutsTest, ReadsTheShortcutsInForceAndPassesOverTheRest)
{
    LogCapture log;
    const PlasmaDesktopShortcuts plasma(testsupport::sourcePath(u"platform/desktop/fixtures/kglobalshortcutsrc"_s));
    const QList<HotKeyCombination> held = plasma.heldCombinations();

    // Character keys only, each once; a default the user replaced (Meta+Q) and keys no shortcut of
    // ours can use (Alt+F4, Ctrl+F1, Meta+PgUp, Print) are not there.
    const QList<HotKeyCombination> expected{{'w', Super}, {'d', Super},      {'l', Super},
                                            {'1', Super}, {'t', Ctrl | Alt}, {'s', Super | Shift}};
    // Size and membership together compare the lists without regard to order, and a combination
    // reported twice would make the size differ.
    EXPECT_EQ(held.size(), expected.size());
    for (const HotKeyCombination &combination : expected)
        EXPECT_TRUE(held.contains(combination)) << char(combination.keysym) << int(combination.modifiers);

    EXPECT_TRUE(log.contains(u"\"Ctrl+Alt+Nonsense\" is not a shortcut"_s)) << log.messages().join('\n').toStdString();
    EXPECT_TRUE(log.contains(u"not an entry"_s));
}

TEST(PlasmaDesktopShortcutsTest, ReadsTheFileAsPlasmaWritesIt)
{
    // As KConfig writes it for kglobalaccel: an action's several shortcuts apart at "\t" (the two
    // characters), a comma within a shortcut escaped as a list item and then as a value.
    const PlasmaDesktopShortcuts plasma(
        testsupport::sourcePath(u"platform/desktop/fixtures/kglobalshortcutsrc-plasma-5.27"_s));
    const QList<HotKeyCombination> held = plasma.heldCombinations();
    // Plus and comma are keys here although they also separate keys and list items, so splitting
    // blindly at either would lose them.
    const QList<HotKeyCombination> expected{
        {'l', Super | Alt},  {'k', Super | Alt}, {'s', Super | Alt}, {'l', Super}, {'a', Super | Ctrl}, {'t', Super},
        {'w', Super},        {'d', Super},       {'0', Super},       {'+', Super}, {'=', Super},        {'-', Super},
        {'e', Super},        {'t', Ctrl | Alt},  {' ', Alt},         {',', Super}, {'1', Super},        {'2', Super},
        {'x', Super | Ctrl}, {'p', Super | Alt}, {'q', Super},       {'v', Super}, {'s', Super},
    };
    for (const HotKeyCombination &combination : expected)
        EXPECT_TRUE(held.contains(combination)) << char(combination.keysym) << int(combination.modifiers);
    EXPECT_EQ(held.size(), expected.size());
}

TEST(PlasmaDesktopShortcutsTest, ReadsKConfigEscapesAndBlanks)
{
    struct Case
    {
        const char *line;
        QList<HotKeyCombination> expected;
    };
    // The raw strings show backslashes as they stand in the file. In the Comma line, Meta+\\,,none
    // undone as a value becomes Meta+\,,none; undone as a list, \, is a plain comma and the next
    // comma ends the item, leaving the shortcut "Meta+," and so ',' with Super. The Backslash line
    // needs four backslashes to end as one for the same reason. In the Hex line \x4a is the letter
    // J, reported in lower case.
    const Case cases[] = {
        {R"(Lock Session=Meta+L\tScreensaver,Meta+L\tScreensaver,Lock Session)", {{'l', Super}}},
        {R"(Zoom=Meta+J\tMeta+K\tMeta+F1,none,Zoom)", {{'j', Super}, {'k', Super}}},
        {"  Typed\t = \tMeta+Y,none,Blanks around the equals sign  ", {{'y', Super}}},
        {R"(Comma=Meta+\\,,none,Comma)", {{',', Super}}},
        {R"(Comma, older=Ctrl+Alt+\,,none,Comma)", {{',', Ctrl | Alt}}},
        {R"(Backslash=Meta+\\\\,none,Backslash)", {{'\\', Super}}},
        {R"(Hex=Meta+\x4a,none,Hex)", {{'j', Super}}},
        {R"(Blank=Meta+B,none,\sA friendly name written with blanks\s)", {{'b', Super}}},
        {R"(Two lines=Meta+M\nMeta+U,none,Not one shortcut)", {}},
        {R"(Dangling=Meta+\)", {}},
        {"_launch=Ctrl+Alt+Y", {{'y', Ctrl | Alt}}},
    };
    testsupport::TempDir dir;
    for (const Case &c : cases) {
        const QString path = dir.writeFile(u"kglobalshortcutsrc"_s, "[component]\n" + QByteArray(c.line) + '\n');
        const QList<HotKeyCombination> held = PlasmaDesktopShortcuts(path).heldCombinations();
        // Order counts here: the Zoom line must give J before K, and its Meta+F1 must add nothing,
        // as F1 is no character key.
        EXPECT_EQ(held, c.expected) << c.line;
    }
}

TEST(PlasmaDesktopShortcutsTest, AFileThatIsNoRegularFileIsNotOpened)
{
    LogCapture log;
    testsupport::TempDir dir;
    // A FIFO would keep a plain open waiting for a writer for ever; a folder can't be read.
    const QString fifo = dir.filePath(u"kglobalshortcutsrc"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(PlasmaDesktopShortcuts(fifo).heldCombinations().isEmpty());
    EXPECT_TRUE(log.contains(u"is not a regular file"_s)) << log.messages().join('\n').toStdString();
    EXPECT_TRUE(PlasmaDesktopShortcuts(dir.mkdir(u"folder"_s)).heldCombinations().isEmpty());
}

TEST(PlasmaDesktopShortcutsTest, HugeFilesAreReadWithinTheLimits)
{
    // This line opens every case and must be found however large the rest is. Meta+K comes after
    // the oversized part, so finding it tells whether reading went on.
    const QByteArray heldLine = "[kwin]\nOverview=Meta+W,Meta+W,Toggle Overview\n";
    const QByteArray lateLine = "[late]\nLate=Meta+K,none,Past a limit\n";
    const QList<HotKeyCombination> early{{'w', Super}};
    testsupport::TempDir dir;
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    QRandomGenerator random(37);
    const auto randomBytes = [&](qsizetype size) {
        QByteArray bytes(size, Qt::Uninitialized);
        // fillRange counts in 32-bit words, so a size that is no multiple of 4 would leave its
        // last bytes unset. 50 * 1024 * 1024 bytes make 13,107,200 words exactly.
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
        return bytes;
    };
    QByteArray entries;
    // These hold no key but still count as entries, so the limit of 10000 is passed long before
    // lateLine.
    for (int i = 0; i < 100000; ++i)
        entries += "a" + QByteArray::number(i) + "=none\n";

    struct Case
    {
        const char *name;
        QByteArray contents;
        // Besides being looked for in the log, this tells the cases apart: only where it starts
        // with "lines" must Meta+K still be found.
        const char *logged;
    };
    const Case cases[] = {
        {"50 MB of random bytes", heldLine + randomBytes(50 * 1024 * 1024) + '\n' + lateLine, "only its start is read"},
        {"one 50 MB line", heldLine + "x=" + QByteArray(50 * 1024 * 1024, 'x') + '\n' + lateLine,
         "only its start is read"},
        {"a line over 64 KB", heldLine + "x=" + QByteArray(100 * 1024, 'x') + "\n[kwin]\nOther=Meta+K,none,X\n",
         "lines over 65536 bytes"},
        {"100,000 entries", heldLine + entries + lateLine, "over 10000 entries"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const QString path = dir.writeFile(u"kglobalshortcutsrc"_s, c.contents);
        const QList<HotKeyCombination> held = PlasmaDesktopShortcuts(path).heldCombinations();
        EXPECT_TRUE(held.contains(early.front()));
        // Past the size or entry limit nothing more is read; a long line costs only itself.
        EXPECT_EQ(held.contains(HotKeyCombination{'k', Super}), QByteArray(c.logged).startsWith("lines"));
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.messages().join('\n').toStdString();
        // Random bytes contain a great many lines that are no entries, so they have to be summed
        // up rather than logged one by one.
        EXPECT_LE(log.messages().size(), 4) << log.messages().join('\n').left(2000).toStdString();
    }
}

TEST(PlasmaDesktopShortcutsTest, AMissingFileHoldsNothing)
{
    LogCapture log;
    testsupport::TempDir dir;
    // A missing file is an ordinary state: the list is empty and the log says so.
    EXPECT_TRUE(PlasmaDesktopShortcuts(dir.filePath(u"kglobalshortcutsrc"_s)).heldCombinations().isEmpty());
    EXPECT_TRUE(log.contains(u"No Plasma shortcuts to check"_s));
}

TEST(PlasmaDesktopShortcutsTest, ParsesShortcutsAsQtWritesThem)
{
    struct Case
    {
        const char *text;
        std::optional<HotKeyCombination> expected;
    };
    // A key of 0 means the text is a shortcut but not one on a single character key; nullopt means
    // it is no shortcut at all. Letters come back in lower case with Shift kept as a modifier, so
    // Ctrl+Shift+Meta+0 stays '0' with three modifiers.
    const Case cases[] = {
        {"Meta+Ctrl+Alt+N", HotKeyCombination{'n', Ctrl | Alt | Super}},
        {"Ctrl+Shift+Meta+0", HotKeyCombination{'0', Ctrl | Shift | Super}},
        {"Meta+,", HotKeyCombination{',', Super}},
        {"Alt+Space", HotKeyCombination{' ', Alt}},
        {"Alt+F4", HotKeyCombination{0, Alt}},
        {"Ctrl+A, Ctrl+B", HotKeyCombination{0, {}}}, // a chord
        {"Ctrl+Alt+Nonsense", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlasmaDesktopShortcuts::parseShortcut(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(PlasmaDesktopShortcutsTest, TheSnapshotFollowsTheFile)
{
    testsupport::TempDir dir;
    const QString path = dir.writeFile(u"kglobalshortcutsrc"_s, "[kwin]\nOverview=Meta+W,Meta+W,Toggle Overview\n");
    DesktopShortcutsSnapshot snapshot(std::make_shared<PlasmaDesktopShortcuts>(path));
    // The first read may end after the constructor returns, so held() is compared only once isRead
    // says it is done.
    ASSERT_TRUE(testsupport::waitUntil([&] { return snapshot.isRead(); }));
    EXPECT_EQ(snapshot.held(), (QList<HotKeyCombination>{{'w', Super}}));

    // KConfig writes a new file and renames it over the old one.
    const auto save = [&](const QByteArray &contents) {
        // QSaveFile writes a temporary file and renames it at commit, so the path leads to a new
        // file and never to a half-written one.
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        ASSERT_TRUE(file.commit());
    };
    save("[kwin]\nOverview=Meta+W,Meta+W,Toggle Overview\nShow Desktop=Meta+D,Meta+D,Peek at Desktop\n");
    EXPECT_TRUE(testsupport::waitUntil([&] { return snapshot.holds({'d', Super}); }));
    // Twice, as the file replaced first is no longer the one watched.
    save("[kwin]\nShow Desktop=Meta+D,Meta+D,Peek at Desktop\n");
    EXPECT_TRUE(testsupport::waitUntil([&] { return !snapshot.holds({'w', Super}); }));
    // Written into, as a hand edit may.
    {
        // The block closes the file before the wait, so the appended text has left Qt's buffer.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("[plasmashell]\nmanage activities=Meta+Q,Meta+Q,Show Activity Switcher\n");
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return snapshot.holds({'q', Super}); }));
    QFile::remove(path);
    // Meta+D and Meta+Q were held until now, so an empty list shows that the removal was noticed.
    EXPECT_TRUE(testsupport::waitUntil([&] { return snapshot.held().isEmpty(); }));
}

} // namespace
