/*
 * Tests how a picture becomes a stored logo and how the document settings pane shows and changes
 * its settings. Helpers encode pictures in memory, forge a PNG header and make a FIFO that can't
 * hang the run. The normaliser tests call LogoNormaliser directly and look at bytes, sizes and
 * failure reasons. The pane tests work the widgets and read the outcome from the harness's
 * settings. An import ends later, through the event loop, so those tests wait for
 * logoImportFinished before they look.
 */
#include "app/settings-window/DocumentSettingsPane.h"
#include "app/settings-window/LogoNormaliser.h"
#include "app/settings/AppSettings.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnansweringShare.h"

#include "Vellumcraft/LayoutConstants.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QThreadPool>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::testing;
using namespace Qt::StringLiterals;

namespace {

// Gives the bytes of a one-colour picture. A negative quality leaves the writer's default in
// place.
QByteArray encoded(const QSize &size, const char *format, int quality = -1)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    // A plain colour compresses to very little, so without this no TIFF here would be large.
    // Uncompressed, the size follows from the pixels: at three bytes each, 600 x 600 comes to
    // 1,080,000 bytes.
    if (QByteArray(format) == "tiff")
        writer.setCompression(0);
    writer.write(image);
    return out;
}

// The checksum a PNG chunk ends with, worked out bit by bit without a table; the inputs here are a
// few bytes long.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the constant
        // is mixed in only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims the size but holds the pixels of a tiny image: what a hostile file
// looks like before it is decoded.
QByteArray pngClaiming(const QSize &claimed)
{
    // Starts from a complete, valid file, so that only the claimed size is untrue afterwards.
    QByteArray png = encoded({8, 8}, "png");
    // PNG stores numbers with the high byte first: 9000 is 0x2328, so its four bytes are 00 00 23
    // 28.
    auto put = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    // The signature takes 8 bytes, then the header chunk's length and type take 4 each, which puts
    // the width at 16 and the height at 20.
    put(16, quint32(claimed.width()));
    put(20, quint32(claimed.height()));
    // Has to come after both sizes are written, since it covers them: 4 bytes of type and 13 of
    // data, from 12 up to 28, with the checksum right behind at 29. Left as it was, the header
    // would count as damaged and the claimed size might never be looked at.
    put(29, crc32(png.mid(12, 17))); // the header chunk's type and data
    return png;
}

struct Decoded
{
    QByteArray format;
    QSize size;
};

// Asks for the format and size and never for the pixels, so it also answers for a file whose
// header claims more than it holds. Bytes that are no picture give an invalid size.
Decoded decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return {reader.format(), reader.size()};
}

// A FIFO named like a picture. Should a reader be stuck opening it the blocking way, a writer comes
// after five seconds with a few bytes of text, so that such a reader fails the test instead of
// hanging it.
class FifoPicture
{
public:
    // When mkfifo fails, no watchdog is started and ok() stays false, so a test asserts ok()
    // before it uses the path. The thread starts in the body, after the mutex, condition and flag
    // it uses have been built.
    explicit FifoPicture(const QString &path) : m_path(path)
    {
        m_ok = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (!m_ok)
            return;
        m_watchdog = std::thread([this] {
            {
                std::unique_lock lock(m_mutex);
                // True as soon as m_done is set, even if that happened before the wait began, and
                // then there is nothing to rescue. False means that five seconds went by with the
                // object still in use.
                if (m_released.wait_for(lock, std::chrono::seconds(5), [this] { return m_done; }))
                    return;
            }
            // Opens only when a reader waits on the other end; with none it fails at once.
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                // The close that follows gives the reader an end of file, so it doesn't go on
                // waiting for more than these four bytes.
                [[maybe_unused]] const auto n = ::write(fd, "text", 4);
                ::close(fd);
            }
        });
    }
    // Ends the watchdog early and waits for it, because the thread uses members that are about to
    // go. Destroying a std::thread that is still joinable would terminate the program.
    ~FifoPicture()
    {
        {
            // The lock is given up before the join: the watchdog must take the mutex to wake, so
            // joining with it held would deadlock.
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_released.notify_all();
        if (m_watchdog.joinable())
            m_watchdog.join();
    }
    bool ok() const { return m_ok; }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    bool m_ok = false;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_done = false;
    std::thread m_watchdog;
};

// A longest side over 1024 is scaled down to 1024 and stored as PNG. A picture within that size
// keeps its own bytes, unless there are too many of them; then it becomes a PNG of unchanged size.
TEST(LogoNormaliserTest, StoredLogosAreSmallAndDecodable)
{
    const QByteArray smallJpeg = encoded({400, 200}, "jpeg", 90);
    const QByteArray bigTiff = encoded({600, 600}, "tiff"); // uncompressed: over 1,000,000 bytes
    ASSERT_GT(bigTiff.size(), 1'000'000);
    // The shorter side is rounded down but never below one pixel: 4000 x 1024 / 6000 = 682.7 is
    // stored as 682, 700 x 1024 / 1025 = 699.3 as 699, and 1 x 1024 / 100000 = 0.01 is raised to
    // 1.
    const struct
    {
        const char *name;
        QByteArray input;
        QByteArray format;
        QSize size;
        bool sameBytes;
    } cases[] = {
        {"3000 x 1000 is scaled to a PNG", encoded({3000, 1000}, "png"), "png", {1024, 341}, false},
        {"1024 on its longest side is kept", encoded({1024, 500}, "png"), "png", {1024, 500}, true},
        {"1025 is scaled", encoded({700, 1025}, "png"), "png", {699, 1024}, false},
        {"a small JPEG is kept byte for byte", smallJpeg, "jpeg", {400, 200}, true},
        {"a large uncompressed TIFF becomes a PNG of the same size", bigTiff, "png", {600, 600}, false},
        {"100000 x 1 keeps a side of one pixel", encoded({100000, 1}, "png"), "png", {1024, 1}, false},
        {"a large JPEG decodes at the stored size", encoded({6000, 4000}, "jpeg", 80), "png", {1024, 682}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto stored = LogoNormaliser::normalise(c.input);
        ASSERT_TRUE(stored.ok());
        const Decoded d = decode(stored.value());
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.size, c.size);
        // Compares bytes, not pictures: a logo encoded again would count as changed even if it
        // looked the same.
        EXPECT_EQ(stored.value() == c.input, c.sameBytes);
        EXPECT_LE(stored.value().size(), c.sameBytes ? 1'000'000 : 4'000'000);
    }
}

TEST(LogoNormaliserTest, FilesThatCantBeALogoAreRefused)
{
    testsupport::TempDir temp;
    // The first 60 bytes still hold the 8-byte signature and the 25-byte header chunk, so the cut
    // file below states its size properly and fails only for its missing pixels.
    QByteArray png = encoded({200, 200}, "png");
    const QByteArray huge = pngClaiming({9000, 8000}); // 72 megapixels
    // Makes sure the forged header is readable. Otherwise the file could be refused as a broken
    // picture and the pixel limit would go untested.
    ASSERT_EQ(decode(huge).size, QSize(9000, 8000));
    QFile big(temp.filePath("big.png"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Sets the length without writing a picture. The expected answer is tooLarge, not notAnImage,
    // so the length has to be judged before the content.
    ASSERT_TRUE(big.resize(LogoNormaliser::kMaxFileBytes + 1));
    big.close();
    const struct
    {
        const char *name;
        QString path;
        LogoNormaliser::Failure failure;
    } cases[] = {
        {"text named .png", temp.writeFile("text.png", "not an image at all"), LogoNormaliser::Failure::notAnImage},
        {"a truncated PNG", temp.writeFile("cut.png", png.left(60)), LogoNormaliser::Failure::notAnImage},
        {"an empty file", temp.writeFile("empty.png", ""), LogoNormaliser::Failure::notAnImage},
        {"over 20 MB", temp.filePath("big.png"), LogoNormaliser::Failure::tooLarge},
        {"over 64 megapixels", temp.writeFile("huge.png", huge), LogoNormaliser::Failure::tooLarge},
        {"missing", temp.filePath("nothing.png"), LogoNormaliser::Failure::unreadable},
        {"a folder named .png", temp.mkdir("folder.png"), LogoNormaliser::Failure::notAFile},
        {"a device that never ends", QStringLiteral("/dev/zero"), LogoNormaliser::Failure::notAFile},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto stored = LogoNormaliser::importFile(c.path);
        ASSERT_FALSE(stored.ok());
        EXPECT_EQ(stored.error(), c.failure);
    }

    // Kept out of the table because it needs an object that lives until the import returns. An
    // import that blocked here would be let go after five seconds and find text instead of a
    // picture.
    const FifoPicture fifo(temp.filePath("fifo.png"));
    ASSERT_TRUE(fifo.ok());
    const auto stored = LogoNormaliser::importFile(fifo.path());
    ASSERT_FALSE(stored.ok());
    EXPECT_EQ(stored.error(), LogoNormaliser::Failure::notAFile);
}

class DocumentPaneTest : public ::testing::Test
{
protected:
    // Each test builds its pane from this harness as a local, so the pane is destroyed before the
    // settings it works on.
    SettingsHarness harness;
    testsupport::TempDir temp;
};

TEST_F(DocumentPaneTest, ChoosingRemovingAndRefusingLogos)
{
    DocumentSettingsPane pane(harness.services());
    EXPECT_EQ(pane.chooseLogoButton()->text(), "Choose Logo…");
    EXPECT_TRUE(pane.logoSizeRow()->isHidden());
    // No answer has been queued for the file chooser at this point.
    pane.chooseLogoButton()->click(); // cancelled: nothing changes, no alert
    EXPECT_EQ(harness.fileRequests.last().title, "Choose Logo Image");
    EXPECT_EQ(pane.importAlert(), nullptr);

    harness.settings.setLogoMaxHeight(45);
    harness.fileAnswers.enqueue(temp.writeFile("logo.png", encoded({3000, 1000}, "png")));
    // Made before the click and used for both imports below, as a finished import is signalled
    // whether it worked or not.
    QSignalSpy imported(&pane, &DocumentSettingsPane::logoImportFinished);
    pane.chooseLogoButton()->click();
    // QSignalSpy::wait counts only signals that arrive after it is called, so this also needs the
    // import to finish from the event loop and not inside click().
    ASSERT_TRUE(imported.wait(10000));
    ASSERT_TRUE(harness.settings.logoImageData().has_value());
    EXPECT_EQ(decode(*harness.settings.logoImageData()).size, QSize(1024, 341));
    EXPECT_EQ(pane.chooseLogoButton()->text(), "Change Logo…");
    EXPECT_FALSE(pane.removeLogoButton()->isHidden());
    EXPECT_FALSE(pane.logoSizeRow()->isHidden());
    // The height of 45 set above, before there was a logo, decides which button is checked.
    EXPECT_EQ(pane.logoSizeGroup()->checkedId(), 1); // Medium

    const QByteArray kept = *harness.settings.logoImageData();
    harness.fileAnswers.enqueue(temp.writeFile("fake.png", "text"));
    pane.chooseLogoButton()->click();
    ASSERT_TRUE(imported.wait(10000));
    ASSERT_NE(pane.importAlert(), nullptr);
    EXPECT_EQ(pane.importAlert()->windowTitle(), "Couldn't Import Logo");
    EXPECT_EQ(pane.importAlert()->informativeText(),
              "The selected file couldn't be read as an image. Choose a PNG, JPEG or TIFF file.");
    // A refused file leaves the earlier logo in place, byte for byte.
    EXPECT_EQ(*harness.settings.logoImageData(), kept);
    pane.importAlert()->close();

    pane.removeLogoButton()->click();
    EXPECT_FALSE(harness.settings.logoImageData().has_value());
    EXPECT_TRUE(pane.logoSizeRow()->isHidden());
    // Removing the logo leaves its height alone, so the next logo starts at the size chosen for
    // this one.
    EXPECT_EQ(harness.settings.logoMaxHeight(), 45);
    EXPECT_FALSE(DocumentSettingsPane::headerPreview(harness.settings).showsLogo);
}

// The window keeps answering while a logo is read, checked and scaled: neither a FIFO nor a
// picture at the size limit holds the main thread.
TEST_F(DocumentPaneTest, ALogoImportNeverHoldsTheWindow)
{
    DocumentSettingsPane pane(harness.services());
    QSignalSpy finished(&pane, &DocumentSettingsPane::logoImportFinished);

    const FifoPicture fifo(temp.filePath("logo.png"));
    ASSERT_TRUE(fifo.ok());
    ASSERT_TRUE(pane.importLogo(fifo.path()));
    // Shorter than the watchdog's five seconds, so an import stuck on the FIFO fails here before
    // the watchdog can free it.
    ASSERT_TRUE(finished.wait(4000)) << "the FIFO held the import";
    EXPECT_FALSE(finished.last().at(0).toBool());
    ASSERT_NE(pane.importAlert(), nullptr);
    EXPECT_EQ(pane.importAlert()->informativeText(),
              "The selected item isn't an ordinary file. Choose a PNG, JPEG or TIFF file.");
    pane.importAlert()->close();

    QString huge;
    {
        // At four bytes a pixel this takes 256,000,000 bytes. The inner block gives them back
        // before the import is timed.
        QImage picture(8000, 8000, QImage::Format_RGB32); // 64 megapixels: the most a logo may have
        picture.fill(QColor(30, 90, 160));
        huge = temp.filePath("huge.png");
        ASSERT_TRUE(picture.save(huge, "png"));
    }
    // The longest the event loop goes without turning while the picture is imported.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer tick;
    // restart() returns the time since the last tick and begins the next measurement. A free event
    // loop gives gaps near 10 ms; a blocked one shows up as a single long gap.
    QObject::connect(&tick, &QTimer::timeout, [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
    tick.start(10);
    sinceTick.start();
    ASSERT_TRUE(pane.importLogo(huge));
    // Timed apart from the ticks, because the timer can't fire while importLogo itself is running.
    const qint64 callMs = sinceTick.elapsed();
    EXPECT_TRUE(pane.isImportingLogo());
    EXPECT_FALSE(pane.chooseLogoButton()->isEnabled());
    // Needs the first import to be still under way, which the two checks above establish.
    EXPECT_FALSE(pane.importLogo(huge)) << "one import at a time";
    ASSERT_TRUE(finished.wait(60000));
    tick.stop();
    EXPECT_TRUE(finished.last().at(0).toBool());
    EXPECT_LT(std::max(callMs, longestGapMs), 1000) << "the main thread was held";
    ASSERT_TRUE(harness.settings.logoImageData().has_value());
    EXPECT_EQ(decode(*harness.settings.logoImageData()).size, QSize(1024, 1024));
    EXPECT_TRUE(pane.chooseLogoButton()->isEnabled());
}

// A logo chosen on a share whose server then stops answering is read for good. What the
// application waits for as it quits (the shared pool and the pools it owns) must not wait for it.
TEST_F(DocumentPaneTest, ALogoOnAShareThatStoppedAnsweringHoldsNothingTheQuitWaitsFor)
{
    // Held by pointer so that the test can end the share half-way through, while the pane is still
    // waiting for it.
    auto share = std::make_unique<testsupport::UnansweringShare>();
    if (!share->skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(share->skipReason());
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 160));
    // Written on the server's side and before it stops answering; the pane is then given the same
    // file by its path on the mount.
    ASSERT_TRUE(picture.save(share->server() + "/logo.png", "png"));
    share->stopAnswering();
    DocumentSettingsPane pane(harness.services());
    QSignalSpy finished(&pane, &DocumentSettingsPane::logoImportFinished);
    ASSERT_TRUE(pane.importLogo(share->mountPoint() + "/logo.png"));

    // Covers the pools that are children of the application object, at whatever depth, and the
    // global one, which has to be added by hand.
    QList<QThreadPool *> awaited = qApp->findChildren<QThreadPool *>();
    awaited.append(QThreadPool::globalInstance());
    // waitForDone returns true only if the pool has no running thread left within the 200 ms, so a
    // stuck read in one of them would give false.
    for (QThreadPool *pool : awaited)
        EXPECT_TRUE(pool->waitForDone(200)) << "the import holds a thread the quit waits for";
    // Shows that the pools are idle because the read waits elsewhere, not because the import had
    // already ended.
    EXPECT_TRUE(pane.isImportingLogo());

    share.reset(); // the server goes away: the read fails and the import ends
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(finished.last().at(0).toBool());
    EXPECT_FALSE(harness.settings.logoImageData().has_value());
}

TEST_F(DocumentPaneTest, TheHeaderPreviewFollowsTheSettings)
{
    using Rows = QList<QPair<QString, QString>>;
    // Fixes the region while the test runs, since the order and wording of the date depend on it.
    LayoutConstants::ScopedRegionLocale region("en_GB");
    harness.settings.setTimeFormat(LayoutConstants::TimeFormat::twelveHour);
    EXPECT_EQ(DocumentSettingsPane::headerPreview(harness.settings).rows,
              Rows({{"Matter No.", "013456"},
                    {"Client", "SMITH John"},
                    {"Matter Type", "Estate of"},
                    {"Date", "8 January 2026 at 2:30 pm"}}));

    // The simple profile has no matter type row and no labels for the number and the client, which
    // leaves those two with empty names.
    harness.settings.applyIndustryProfile(IndustryProfile::simple());
    harness.settings.setDateFormatStyle(LayoutConstants::DateFormatStyle::medium);
    harness.settings.setTimeFormat(LayoutConstants::TimeFormat::twentyFourHour);
    // Blank values are treated differently: a single space as the author still makes a row, while
    // blank letterhead details count as none.
    harness.settings.setAuthorName(" ");
    harness.settings.setLetterheadDetail(" \n ");
    const auto preview = DocumentSettingsPane::headerPreview(harness.settings);
    EXPECT_EQ(preview.rows,
              Rows({{"", "013456"}, {"", "SMITH John"}, {"Date", "8 Jan 2026 at 14:30"}, {"Author", " "}}));
    EXPECT_TRUE(preview.letterheadDetail.isEmpty());
    EXPECT_TRUE(preview.firmName.isEmpty());
}

// An edit undone by hand leaves the details as they were stored, whatever characters they hold.
TEST_F(DocumentPaneTest, LetterheadDetailsKeepTheirCharacters)
{
    // Mixes a no-break space, both Unicode separators, a CRLF and a lone CR. QPlainTextEdit's
    // plain text turns the first into a space and the separators into newlines, so storing that
    // text as it is would lose them.
    const QString stored = u"Level\u00A02\u2029Sydney\r\nPh\u2028 02 9000 0000\r"_s;
    harness.settings.setLetterheadDetail(stored);
    DocumentSettingsPane pane(harness.services());
    // Edits through a cursor on the field's document, so the pane learns of the change from the
    // field and not from the settings.
    QTextCursor end(pane.detailsField()->document());
    end.movePosition(QTextCursor::End);
    end.insertText(u"x"_s);
    // Only the typed letter is new; the unusual characters before it must come through the edit
    // unchanged.
    EXPECT_EQ(harness.settings.letterheadDetail(), stored + u"x"_s);
    end.deletePreviousChar();
    EXPECT_EQ(harness.settings.letterheadDetail(), stored);
}

// The details field is as tall as its lines, typed or wrapped, from one to three; beyond three it
// scrolls. Heights are counted in lines from the empty field's.
TEST_F(DocumentPaneTest, TheDetailsFieldGrowsFromOneLineToThreeThenScrolls)
{
    DocumentSettingsPane pane(harness.services());
    // The width decides where the long paragraph below wraps, so it is fixed before the heights
    // are measured.
    pane.resize(640, 900);
    pane.show();
    QPlainTextEdit *details = pane.detailsField();
    QCoreApplication::processEvents();
    const int empty = details->height();
    const int line = details->fontMetrics().lineSpacing();
    // Lets pending layout work run, then turns the extra height into lines: with a line of 17
    // pixels, a field 34 pixels taller than when empty shows 34 / 17 + 1 = 3.
    auto linesShown = [&] {
        QCoreApplication::processEvents();
        return double(details->height() - empty) / line + 1;
    };
    // The empty field has to be one line tall, or counting from it would be off in each step.
    EXPECT_LT(empty, 2 * line);

    // The steps build on each other: each starts from the text the one before left. Five typed
    // lines still show three, and the later steps change the setting instead of typing, so the
    // field must follow it. The long paragraph has 400 characters without a line break, with a
    // space after each w to wrap at.
    const struct
    {
        const char *name;
        std::function<void()> edit;
        double lines;
        bool scrolls;
    } steps[] = {
        {"one line typed", [&] { QTest::keyClicks(details, u"Level 2, 1 Law St"_s); }, 1, false},
        {"a second", [&] { QTest::keyClick(details, Qt::Key_Return), QTest::keyClicks(details, u"Sydney"_s); }, 2,
         false},
        {"a third", [&] { QTest::keyClick(details, Qt::Key_Return), QTest::keyClicks(details, u"Ph 02 9000"_s); }, 3,
         false},
        {"a fourth and a fifth",
         [&] {
             QTest::keyClick(details, Qt::Key_Return), QTest::keyClicks(details, u"Fax"_s);
             QTest::keyClick(details, Qt::Key_Return), QTest::keyClicks(details, u"ABN"_s);
         },
         3, true},
        {"back to one", [&] { harness.settings.setLetterheadDetail(u"Sydney"_s); }, 1, false},
        {"one paragraph wrapped",
         [&] { harness.settings.setLetterheadDetail(QString(400, u'w').replace(u"ww"_s, u"w "_s)); }, 3, true},
        {"stored empty", [&] { harness.settings.setLetterheadDetail(QString()); }, 1, false},
    };
    details->setFocus();
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        // An exact comparison, so a field that grew by part of a line fails as well.
        EXPECT_EQ(linesShown(), step.lines);
        // The scroll bar has a range above zero only when there is more text than the field can
        // show.
        EXPECT_EQ(details->verticalScrollBar()->maximum() > 0, step.scrolls);
    }
    EXPECT_EQ(harness.settings.letterheadDetail(), QString());
}

TEST_F(DocumentPaneTest, FormatFooterAndMarginNames)
{
    DocumentSettingsPane pane(harness.services());
    pane.formatGroup()->button(2)->click();
    EXPECT_EQ(harness.settings.outputFormat(), OutputFormat::both);
    EXPECT_EQ(pane.formatFooterLabel()->text(),
              "A PDF and a Markdown copy of every note. PDF is print-ready; Markdown is plain text you can search and "
              "edit. Each note can change this in the panel (Ctrl+Alt+F).");

    const struct
    {
        const char *locale;
        const char *narrow;
    } cases[] = {{"en_US", "Narrow (0.75\")"}, {"en_AU", "Narrow (19 mm)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        // A default-constructed QLocale is the current default, kept here so that it can be put
        // back.
        const QLocale previous;
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // Built after the default locale has changed, so that its names are made for that locale.
        // The same margin reads in inches or millimetres: 0.75 x 25.4 = 19.05, shown as 19 mm.
        DocumentSettingsPane localPane(harness.services());
        EXPECT_EQ(localPane.marginsPicker()->itemText(0), QString::fromUtf8(c.narrow));
        // Reached even when the check above fails, since EXPECT carries on where ASSERT would
        // return and leave later tests in this locale.
        QLocale::setDefault(previous);
    }
}

} // namespace
