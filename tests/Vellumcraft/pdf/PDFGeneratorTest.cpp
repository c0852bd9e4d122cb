/*
 * Tests PDF generation at two levels. The layout and failure tests replace the drawing context
 * with a fake that records its operations, so positions, text and structure can be compared as
 * numbers without parsing a file. The file tests run the real path, write the result with writePdf
 * and read it back with command-line tools. In both, a SettingsBuilder and a sample note are
 * adjusted first, then passed to PDFGenerator, which asks a factory for a context, draws the pages
 * and hands the drawn bytes to a finishing step.
 */
#include "PdfTestSupport.h"

#include "Vellumcraft/pdf/PDFGenerator.h"
#include "platform/pdf/ArchivalFinisher.h"
#include "tests/support/SectionedNoteBody.h"
#include "tests/support/fakes/FakeDrawingContext.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace quillane;
using namespace pdftest;
using pdf::RecordedOp;
using pdf::StructureType;

namespace {

using Kind = RecordedOp::Kind;

// The recording is shared with the fake context, so it can still be read after the generator has
// destroyed that context. The result is optional because it has no value until generate() has run.
struct Recorded
{
    std::shared_ptr<pdf::Recording> recording = std::make_shared<pdf::Recording>();
    std::optional<Result<QByteArray, PDFGenerationError>> result;
};

// Runs the generator against the fake. The finishing callback returns the drawn bytes unchanged,
// so what is judged is the drawing alone. With the default of -1 the document runs to its end; a
// count from the caller makes it break after that many pages.
Recorded record(const SettingsBuilder &settings, const FileNote &note, int failAfterPages = -1)
{
    Recorded out;
    PDFGenerator generator(
        settings.build(),
        [rec = out.recording, failAfterPages](const pdf::DocumentInfo &) {
            auto context = std::make_unique<pdf::FakeDrawingContext>(rec);
            context->failAfterPages(failAfterPages);
            return context;
        },
        [](const QByteArray &drawn, const pdf::DocumentInfo &) { return std::optional<QByteArray>(drawn); });
    out.result = generator.generate(note);
    return out;
}

// Pages are counted from 0 here, while the printed page numbers start at 1.
QList<RecordedOp> opsOf(const pdf::Recording &rec, Kind kind, int page)
{
    QList<RecordedOp> out;
    for (const RecordedOp &op : rec.ops) {
        if (op.kind == kind && op.page == page)
            out.append(op);
    }
    return out;
}

// Finds the first text drawn on a page whose first line equals the given text in full. The pointer
// leads into the recording's own list, so it is good only while that recording exists; a missing
// text gives null, which callers test before they use it.
const RecordedOp *textOp(const pdf::Recording &rec, int page, const QString &firstLine)
{
    for (const RecordedOp &op : rec.ops) {
        if (op.kind == Kind::text && op.page == page && !op.lines.isEmpty() && op.lines.first() == firstLine)
            return &op;
    }
    return nullptr;
}

// Has no line feed at the end, so splitting the text again yields exactly count lines.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("Line %1 of the note body.").arg(i));
    return lines.join(QLatin1Char('\n'));
}

// Makes an opaque one-colour PNG in memory; the tests that use it care about its proportions and
// not its content.
QByteArray pngOfSize(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(PDFGeneratorLayout, FirstPageGeometry)
{
    // The sample note has five header rows, then a rule, the title and the body. The checks follow
    // that order down the page, deriving each position from the one before.
    const Recorded r = record(SettingsBuilder(), sampleNote(QStringLiteral("Body.")));
    ASSERT_TRUE(r.result->ok());
    const pdf::Recording &rec = *r.recording;
    ASSERT_EQ(rec.pages, 1);
    // A4, standard margins: content from x 72, 451 wide. No letterhead: the rows start at the margin.
    const RecordedOp *label = textOp(rec, 0, QStringLiteral("Matter No."));
    const RecordedOp *value = textOp(rec, 0, QStringLiteral("013456"));
    // Stops before the pointers are used if either text was not drawn.
    ASSERT_TRUE(label && value);
    EXPECT_DOUBLE_EQ(value->point.y(), 72);
    EXPECT_DOUBLE_EQ(label->point.x(), 72);
    EXPECT_DOUBLE_EQ(value->point.x(), 72 + 80);    // the narrowest label column
    EXPECT_NEAR(label->point.y() - 72, 0.97, 0.02); // label moved onto the value's baseline

    const QList<RecordedOp> rules = opsOf(rec, Kind::line, 0);
    ASSERT_EQ(rules.size(), 1);
    EXPECT_DOUBLE_EQ(rules[0].point.x(), 72);
    EXPECT_DOUBLE_EQ(rules[0].end.x(), 72 + 451);
    EXPECT_EQ(rules[0].point.y(), rules[0].end.y());
    EXPECT_DOUBLE_EQ(rules[0].lineWidth, 0.5);
    EXPECT_DOUBLE_EQ(rules[0].white, 0.8);
    const RecordedOp *author = textOp(rec, 0, QStringLiteral("Sam Lawyer"));
    ASSERT_TRUE(author);
    // The author is the last header row here. The rule sits below its height rounded up to a whole
    // point, plus 4 and another 24 points.
    EXPECT_DOUBLE_EQ(rules[0].point.y(), author->point.y() + std::ceil(author->rect.height()) + 4 + 24);

    const RecordedOp *title = textOp(rec, 0, QStringLiteral("TELEPHONE ATTENDANCE"));
    ASSERT_TRUE(title);
    EXPECT_DOUBLE_EQ(title->point.y(), rules[0].point.y() + 25);
    const RecordedOp *body = textOp(rec, 0, QStringLiteral("Body."));
    ASSERT_TRUE(body);
    // The title's height is used unrounded, unlike the height of a header row above.
    EXPECT_DOUBLE_EQ(body->point.y(), title->point.y() + title->rect.height() + 24);

    // A one-page note shows no total; longer notes read "Page 1 of 2".
    const RecordedOp *footer = textOp(rec, 0, QStringLiteral("Page 1"));
    ASSERT_TRUE(footer);
    // A4 is 842 points high here, so the footer starts at 790, 20 points below the top edge of the
    // bottom margin.
    EXPECT_EQ(footer->point, QPointF(72, 842 - 72 + 20));
}

TEST(PDFGeneratorLayout, LetterheadWithLogo)
{
    struct Case
    {
        double maxHeight;
        QRectF logo;
    };
    // US Letter with narrow margins: a 504-point column starting at 54.
    const Case cases[] = {{30, QRectF(54, 54, 150, 30)}, {200, QRectF(54, 54, 201.6, 40.32)}};
    for (const Case &c : cases) {
        SettingsBuilder settings;
        settings.pageSize = LayoutConstants::PageSize::usLetter;
        settings.margins = LayoutConstants::PageMargins::narrow;
        // Five times as wide as high. A height limit of 30 gives 150 by 30. With a limit of 200
        // the width decides instead: 201.6 is 40 percent of the 504-point column, and a fifth of
        // it is 40.32.
        settings.logo = pngOfSize(500, 100);
        settings.logoMaxHeight = c.maxHeight;
        FileNote note = sampleNote(QString());
        // The outer spaces are there to be trimmed: the name is looked up below without them.
        note.firmName = QStringLiteral("  Citizen & Co  ");
        const Recorded r = record(settings, note);
        const QList<RecordedOp> images = opsOf(*r.recording, Kind::image, 0);
        ASSERT_EQ(images.size(), 1);
        EXPECT_NEAR(images[0].rect.x(), c.logo.x(), 1e-9);
        EXPECT_NEAR(images[0].rect.width(), c.logo.width(), 1e-9);
        EXPECT_NEAR(images[0].rect.height(), c.logo.height(), 1e-9);
        const RecordedOp *firm = textOp(*r.recording, 0, QStringLiteral("Citizen & Co"));
        ASSERT_TRUE(firm);
        // The name starts 16 points to the right of the logo.
        EXPECT_DOUBLE_EQ(firm->point.x(), 54 + c.logo.width() + 16);
        // The firm name is centred against the taller logo; the rows start 24 points below it.
        const double textHeight = firm->rect.height();
        EXPECT_NEAR(firm->point.y(), 54 + std::max(0.0, (c.logo.height() - textHeight) / 2), 1e-9);
        const RecordedOp *value = textOp(*r.recording, 0, QStringLiteral("013456"));
        ASSERT_TRUE(value);
        // Whichever is taller, logo or name, sets where the rows begin.
        EXPECT_NEAR(value->point.y(), 54 + std::max(c.logo.height(), textHeight) + 24, 1e-9);
    }

    // Logo data that is not an image, or no logo at all: no image and the rows start at the margin.
    SettingsBuilder broken;
    broken.logo = QByteArray("definitely not an image");
    const Recorded r = record(broken, sampleNote(QString()));
    EXPECT_TRUE(opsOf(*r.recording, Kind::image, 0).isEmpty());
    EXPECT_DOUBLE_EQ(textOp(*r.recording, 0, QStringLiteral("013456"))->point.y(), 72);
}

TEST(PDFGeneratorLayout, HeaderRowsFollowTheCall)
{
    // A case changes the standard note and states the rows that should follow the date; the first
    // four rows are the same throughout.
    struct Case
    {
        const char *name;
        std::function<void(FileNote &, SettingsBuilder &)> change;
        QList<PDFGenerator::HeaderRow> rows; // after the date row
    };
    const PDFGenerator::HeaderRow author{QStringLiteral("Author"), QStringLiteral("Sam Lawyer")};
    // The call direction appears once, in the most specific place: with the named party if there
    // is one, otherwise after the telephone number, otherwise in a row of its own. It is
    // capitalised only when it starts the value, as in "Outgoing call". An empty author or a
    // duration of zero minutes gives no row.
    const Case cases[] = {
        {"telephone and direction, no party",
         [](FileNote &n, SettingsBuilder &) {
             n.telephoneNumber = QStringLiteral("0400 000 000");
             n.callDirection = CallDirection::incoming;
         },
         {author, {QStringLiteral("Telephone"), QStringLiteral("0400 000 000, incoming call")}}},
        {"direction alone gets a Call row",
         [](FileNote &n, SettingsBuilder &) { n.callDirection = CallDirection::outgoing; },
         {author, {QStringLiteral("Call"), QStringLiteral("Outgoing call")}}},
        {"a named party carries the direction",
         [](FileNote &n, SettingsBuilder &) {
             n.telephoneNumber = QStringLiteral("02 9999");
             n.counterparty = QStringLiteral(" Jane Citizen ");
             n.callDirection = CallDirection::incoming;
         },
         {author,
          {QStringLiteral("Telephone"), QStringLiteral("02 9999")},
          {QStringLiteral("Call with"), QStringLiteral("Jane Citizen, incoming call")}}},
        {"attendees, duration; no duration label hides it",
         [](FileNote &n, SettingsBuilder &) {
             // Names are trimmed and the empty one is dropped, so the row reads "Ann, Bob" without
             // a stray comma.
             n.attendees = {QStringLiteral(" Ann "), QString(), QStringLiteral("Bob")};
             n.durationMinutes = 1;
             n.author = QString();
         },
         {{QStringLiteral("Attendees"), QStringLiteral("Ann, Bob")},
          {QStringLiteral("Duration"), QStringLiteral("1 minute")}}},
        {"zero duration", [](FileNote &n, SettingsBuilder &) { n.durationMinutes = 0; }, {author}},
    };
    for (const Case &c : cases) {
        FileNote note = sampleNote(QString());
        SettingsBuilder settings;
        c.change(note, settings);
        const QList<PDFGenerator::HeaderRow> rows = PDFGenerator(settings.build()).headerRows(note);
        // Guards the direct access to row 3 on the next line.
        ASSERT_GE(rows.size(), 4) << c.name;
        EXPECT_EQ(rows[3].label, QStringLiteral("Date")) << c.name;
        EXPECT_EQ(rows.mid(4), c.rows) << c.name;
    }

    // Without a client the matter folder's name is shown; without either label no name row at all.
    FileNote loose = sampleNote(QString());
    loose.context.clientName = std::nullopt;
    SettingsBuilder settings;
    EXPECT_EQ(PDFGenerator(settings.build()).headerRows(loose)[1],
              (PDFGenerator::HeaderRow{QStringLiteral("Matter"), QStringLiteral("013456 - SMITH John - Estate of")}));
    // Empty labels act differently by field. The reference number and name rows disappear, which
    // makes "Matter Type" the first row, while the date row stays and shows its value with no
    // label.
    settings.labels[PDFField::secondaryName] = QString();
    settings.labels[PDFField::date] = QString();
    settings.labels[PDFField::referenceNumber] = QString();
    const QList<PDFGenerator::HeaderRow> rows = PDFGenerator(settings.build()).headerRows(loose);
    EXPECT_EQ(rows[0].label, QStringLiteral("Matter Type"));
    EXPECT_EQ(rows[1], (PDFGenerator::HeaderRow{QString(), QStringLiteral("8 Jan 2026 at 2:30 pm")}));
}

TEST(PDFGeneratorLayout, EveryMeasuredLineIsDrawnOnceInOrder)
{
    // The second body is long enough to be laid out in several stretches.
    for (const int count : {300, 3000}) {
        FileNote note = sampleNote(numberedLines(count));
        // An amendment lengthens the footer on all the pages, and the footer is checked in full
        // for each page below.
        note.amendedAt = QDateTime(QDate(2026, 1, 9), QTime(10, 0), Qt::UTC);
        note.amendedBy = QStringLiteral(" Sam ");
        const Recorded r = record(SettingsBuilder(), note);
        ASSERT_TRUE(r.result->ok()) << count;
        const pdf::Recording &rec = *r.recording;
        // More than three pages ensures that there are middle pages, with a break both before and
        // after them.
        ASSERT_GT(rec.pages, 3);
        QStringList drawn;
        for (const RecordedOp &op : rec.texts()) {
            // Header rows, title and footers do not begin with "Line ", so what is collected is
            // the body alone.
            if (op.lines.first().startsWith(QLatin1String("Line ")))
                drawn += op.lines;
        }
        // Comparing the whole list in order reveals a line lost, repeated or swapped at the border
        // of a page or of a stretch.
        EXPECT_EQ(drawn, numberedLines(count).split(QLatin1Char('\n'))) << count;
        const QString runningHeader = QStringLiteral("013456 · SMITH John · Telephone Attendance · 8 Jan 2026");
        for (int page = 0; page < rec.pages; ++page) {
            const QString footer =
                QStringLiteral("Amended 9 Jan 2026 at 10:00 am by Sam · Page %1 of %2").arg(page + 1).arg(rec.pages);
            EXPECT_TRUE(textOp(rec, page, footer)) << page;
            // The running header is required from the second page on and must be absent from the
            // first, which has the full header rows instead.
            EXPECT_EQ(textOp(rec, page, runningHeader) != nullptr, page > 0) << page;
            if (page > 0) {
                // 30 points above the content, which starts at 72.
                EXPECT_EQ(textOp(rec, page, runningHeader)->point, QPointF(72, 42));
            }
            // Body lines stay inside the body area (40 points above the bottom margin stay free)
            // and follow each other down the page without a gap or an overlap.
            std::optional<double> below;
            // The bottom of one piece of text must be the top of the next, within a hundredth of a
            // point. "below" starts empty on each page, so the first piece there has nothing to be
            // compared with.
            for (const RecordedOp &op : rec.texts(page)) {
                if (!op.lines.first().startsWith(QLatin1String("Line ")))
                    continue;
                // The lowest allowed edge is 842 - 72 - 40 = 730, plus the same half point of
                // tolerance that pagination grants.
                EXPECT_LE(op.point.y() + op.rect.height(), 842 - 72 - 40 + 0.5) << page;
                if (below) {
                    EXPECT_NEAR(op.point.y(), *below, 0.01) << count << " page " << page;
                }
                below = op.point.y() + op.rect.height();
            }
        }
    }
}

TEST(PDFGeneratorLayout, StructureElementsInDrawingOrder)
{
    // Traced through the list: five header rows give five P, and the title takes H1, so "# Head"
    // in the body moves down to H2. The blank line ends the first list, which is why "c" gets an L
    // of its own, and "after" closes with a P.
    const Recorded r = record(SettingsBuilder(), sampleNote(QStringLiteral("# Head\n- a\n- b\n\n- c\nafter")));
    const QList<StructureType> expected{StructureType::P,  StructureType::P,  StructureType::P,  StructureType::P,
                                        StructureType::P,  StructureType::H1, StructureType::H2, StructureType::L,
                                        StructureType::LI, StructureType::LI, StructureType::L,  StructureType::LI,
                                        StructureType::P};
    EXPECT_EQ(r.recording->structures(), expected);
    EXPECT_TRUE(r.recording->finished);
}

TEST(PDFGeneratorFailures, ABrokenDocumentFailsWithNoBytes)
{
    // The document breaks after page 1 of several: the whole save fails, nothing is returned.
    const Recorded broken = record(SettingsBuilder(), sampleNote(numberedLines(200)), 1);
    ASSERT_FALSE(broken.result->ok());
    EXPECT_EQ(broken.result->error(), PDFGenerationError::contextCreationFailed);
    // An unfinished recording with one page shows that generation stopped at the break and did not
    // go on to close the document.
    EXPECT_FALSE(broken.recording->finished);
    EXPECT_EQ(broken.recording->pages, 1);

    // The factory can also give no context at all. That ends in an error with a message for the
    // user and a suggestion, not in a crash.
    PDFGenerator noContext(
        SettingsBuilder().build(), [](const pdf::DocumentInfo &) { return nullptr; }, &pdf::ArchivalFinisher::finish);
    const auto result = noContext.generate(sampleNote(QString()));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().description(), QStringLiteral("The PDF could not be created."));
    EXPECT_EQ(result.error().recoverySuggestion(),
              QStringLiteral("Try saving again. If it keeps failing, save the note as Markdown instead."));
}

TEST(PDFGeneratorFailures, TheWriterFinishesWhatItDrew)
{
    // The finishing pass gets the drawn file and the document information the document was made
    // with; what it returns is the note's PDF, and its failure is the note's failure.
    std::optional<pdf::DocumentInfo> made, finished;
    // These variables are captured by reference in the callbacks, so they must live at least as
    // long as both generators below. The two optionals also show whether a callback ran.
    QByteArray drawn;
    auto factory = [&made](const pdf::DocumentInfo &info) {
        made = info;
        return std::make_unique<pdf::FakeDrawingContext>();
    };
    const PDFGenerator generator(
        SettingsBuilder().build(), factory,
        [&](const QByteArray &bytes, const pdf::DocumentInfo &info) -> std::optional<QByteArray> {
            drawn = bytes;
            finished = info;
            return QByteArray("finished");
        });
    const auto result = generator.generate(sampleNote(QStringLiteral("Body.")));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), QByteArray("finished"));
    // The fake's own output bytes, which shows that the finisher received what was drawn.
    EXPECT_EQ(drawn, QByteArray("%PDF-recorded"));
    ASSERT_TRUE(made && finished);
    EXPECT_EQ(finished->title, QStringLiteral("Telephone Attendance – SMITH John – Estate of – Call with agent"));
    // Title and date go into the drawn document and again into the finishing step, so both must
    // receive the same information. A second reading of the clock in between could give another
    // creation date.
    EXPECT_EQ(finished->title, made->title);
    EXPECT_TRUE(finished->creationDate.isValid());
    EXPECT_EQ(finished->creationDate, made->creationDate);

    // An empty optional is how a finisher reports failure. The caller sees the same error as for a
    // context that could not be made.
    const PDFGenerator failing(SettingsBuilder().build(), factory, [](const QByteArray &, const pdf::DocumentInfo &) {
        return std::optional<QByteArray>();
    });
    const auto failed = failing.generate(sampleNote(QStringLiteral("Body.")));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), PDFGenerationError::contextCreationFailed);
}

TEST(PDFGeneratorFile, ReadsBackWithTheStandardTools)
{
    // Long enough for exactly two pages, with a paragraph, a heading and a list, so the real file
    // can be checked for reading order and tags.
    const QString body = QStringLiteral("Opening paragraph.\n\n## Details\n") + numberedLines(40)
                         + QStringLiteral("\n- item one\n- item two\n");
    const auto made = PDFGenerator(SettingsBuilder().build()).generate(sampleNote(body));
    ASSERT_TRUE(made.ok());
    const QString path = writePdf(QStringLiteral("note.pdf"), made.value());
    ASSERT_EQ(pageCount(path), 2);

    const QString page1 = pageText(path, 1);
    const QStringList inOrder{
        QStringLiteral("Matter No."),         QStringLiteral("013456"),  QStringLiteral("TELEPHONE ATTENDANCE"),
        QStringLiteral("Opening paragraph."), QStringLiteral("Details"), QStringLiteral("Line 1 of"),
        QStringLiteral("Page 1 of 2")};
    // Each search begins where the previous text was found, so the loop checks the order as well
    // as the presence. A missing text gives -1, which fails the check, and max() then keeps the
    // old position for the texts that remain.
    qsizetype at = 0;
    for (const QString &text : inOrder) {
        const qsizetype found = page1.indexOf(text, at);
        EXPECT_GE(found, at) << text.toStdString();
        at = std::max(at, found);
    }
    const QString page2 = pageText(path, 2);
    EXPECT_TRUE(page2.contains(QStringLiteral("013456 · SMITH John · Telephone Attendance · 8 Jan 2026")));
    EXPECT_TRUE(page2.contains(QStringLiteral("• item two")));
    EXPECT_TRUE(page2.contains(QStringLiteral("Page 2 of 2")));

    // pdfinfo pads its labels into a column, so the spaces in the strings below are part of the
    // match.
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {path}));
    EXPECT_TRUE(info.contains(
        QStringLiteral("Title:           Telephone Attendance – SMITH John – Estate of – Call with agent")));
    EXPECT_TRUE(info.contains(QStringLiteral("Keywords:        Telephone Attendance, 013456, SMITH John, Estate of")));
    EXPECT_TRUE(info.contains(QStringLiteral("Creator:         Vellumcraft")));
    EXPECT_TRUE(info.contains(QStringLiteral("Tagged:          yes")));

    const QStringList order = structureOrder(path);
    ASSERT_GE(order.size(), 9);
    // Five header rows, the title, the opening paragraph and then "## Details", which becomes H3
    // because body headings sit one level below the title.
    EXPECT_EQ(order.mid(0, 8), QStringList({"P", "P", "P", "P", "P", "H1", "P", "H3"}));
    // The items must be nested inside the list element, not placed beside it.
    EXPECT_EQ(order.mid(order.size() - 3), QStringList({"L", "L>LI", "L>LI"}));

    // In its qdf mode qpdf writes streams uncompressed, and without object streams the
    // dictionaries are plain text too. A simple search in the bytes can then find the metadata and
    // the output intent.
    const QByteArray raw = runTool(
        QStringLiteral("qpdf"),
        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), path, QStringLiteral("-")});
    EXPECT_TRUE(raw.contains("<pdfaid:part>2</pdfaid:part>"));
    EXPECT_TRUE(raw.contains("<pdfaid:conformance>B</pdfaid:conformance>"));
    EXPECT_TRUE(raw.contains("/GTS_PDFA1"));
}

TEST(PDFGeneratorFile, HostileInputStillGivesAValidPdf)
{
    // Many short items, each with its own list structure, to load the tagging as well as the
    // layout.
    QString listItems;
    for (int i = 0; i < 2000; ++i)
        listItems += QStringLiteral("- item %1\n").arg(i);
    struct Case
    {
        const char *name;
        QString body;
        std::optional<QByteArray> logo;
        QString label;
    };
    // The long word has no place to break at a space, and the one-pixel-high logo shrinks to
    // almost no height: at 200 points wide it is 0.01 points high. The other cases bring stray
    // emphasis marks, right-to-left text and an image header with nothing valid behind it.
    const Case cases[] = {
        {"empty body", QString(), std::nullopt, QString()},
        {"one long word", QString(50000, QLatin1Char('w')), std::nullopt, QString()},
        {"2000 list items", listItems, std::nullopt, QString()},
        {"unbalanced stars", QStringLiteral("**bold *and ***more** ` *"), std::nullopt, QString()},
        {"emoji and right-to-left",
         QStringLiteral("Smile \U0001F600\U0001F3FD \u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627"),
         std::nullopt, QString()},
        {"logo that is no image", QStringLiteral("x"), QByteArray("\x89PNG broken"), QString()},
        {"logo of 20000 by 1", QStringLiteral("x"), pngOfSize(20000, 1), QString()},
        {"label of 500 characters", QStringLiteral("x"), std::nullopt, QString(500, QLatin1Char('L'))},
    };
    for (const Case &c : cases) {
        SettingsBuilder settings;
        settings.logo = c.logo;
        // Set only when a case gives a label, since assigning the empty string would overwrite the
        // default label.
        if (!c.label.isEmpty())
            settings.labels[PDFField::primaryName] = c.label;
        QElapsedTimer timer;
        timer.start();
        const auto made = PDFGenerator(settings.build()).generate(sampleNote(c.body));
        // The limit of ten seconds covers generation alone, because the file is written and read
        // back afterwards. It is wide enough for a slow machine and still shows work that grows
        // out of proportion to the input.
        EXPECT_LT(timer.elapsed(), 10000) << c.name;
        ASSERT_TRUE(made.ok()) << c.name;
        const QString path = writePdf(QStringLiteral("hostile.pdf"), made.value());
        EXPECT_GE(pageCount(path), 1) << c.name;
    }
}

// A logo with edges and a gradient, so that any change in how it is scaled or filtered shows.
QByteArray patternedPng(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer division groups the pixels into cells 7 wide and 5 high, and the sum of the
            // two cell numbers picks alternate colours like a chessboard.
            const bool stripe = (x / 7 + y / 5) % 2 == 0;
            // The left eighth fades in from transparent. At a width of 360 that is 45 columns:
            // column 0 has alpha 0, column 44 has 249, and from column 45 on it is 255. Below a
            // width of 8 the condition is false for each column, so the division by zero is not
            // reached.
            const int alpha = x < width / 8 ? 255 * x / (width / 8) : 255;
            image.setPixel(x, y, qRgba(stripe ? 20 : 200, (x * 255) / width, (y * 255) / height, alpha));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The notes whose pages are compared before and after a change to the PDF path: they are written
// to $QUILLANE_PDF_PAGES_DIR when it is set (see tests/pdf/render-pages.sh).
TEST(PDFGeneratorFile, AcceptanceNotes)
{
    struct Case
    {
        const char *name;
        QString body;
        std::function<void(FileNote &, SettingsBuilder &)> change;
    };
    // The cases spread over the layout paths: plain text, letterhead with and without a logo,
    // lists with nesting and wrapping, headings with inline styles, an amended note, and awkward
    // characters. The list text runs from 9 to 11 so that the marker grows by a digit within one
    // list, and it also holds lines that merely resemble list items.
    const Case cases[] = {
        {"short", QStringLiteral("Spoke with the agent. The client will call back on **Monday** about the *deposit*."),
         [](FileNote &, SettingsBuilder &) {}},
        {"one-page", sectionednote::body(sectionednote::kOnePage),
         [](FileNote &n, SettingsBuilder &s) {
             n.firmName = QStringLiteral("Citizen & Co");
             n.telephoneNumber = QStringLiteral("0400 000 000");
             n.durationMinutes = 12;
             s.letterheadDetail = QStringLiteral("1 Example Street, Sydney");
         }},
        {"fifty-pages", sectionednote::body(sectionednote::kFiftyPages),
         [](FileNote &n, SettingsBuilder &s) {
             n.firmName = QStringLiteral("Citizen & Co");
             s.letterheadDetail = QStringLiteral("1 Example Street, Sydney");
         }},
        {"letterhead-logo", QStringLiteral("Body under a letterhead with a logo."),
         [](FileNote &n, SettingsBuilder &s) {
             s.pageSize = LayoutConstants::PageSize::usLetter;
             s.margins = LayoutConstants::PageMargins::narrow;
             // Three times as wide as high, so the limit of 60 points set on the next line gives a
             // logo of 180 by 60.
             s.logo = patternedPng(360, 120);
             s.logoMaxHeight = 60;
             s.letterheadDetail = QStringLiteral("Level 4, 1 Example Street, Sydney NSW 2000 · (02) 9999 0000");
             n.firmName = QStringLiteral("Citizen & Co Lawyers");
             n.counterparty = QStringLiteral("Jane Citizen");
             n.callDirection = CallDirection::incoming;
             n.attendees = {QStringLiteral("Ann"), QStringLiteral("Bob")};
         }},
        {"lists",
         QStringLiteral("Things to do:\n- First item\n- Second item that is long enough to wrap onto a second line of "
                        "the list so the hanging indent shows\n  - Nested item\n    - Deeper item\n* Star item\n\n"
                        "9. Ninth\n10. Tenth item that also wraps onto another line because it goes on and on about "
                        "the matter\n11. Eleventh\n\n1. One\n2. Two\n-\tnot a list\n- "),
         [](FileNote &, SettingsBuilder &) {}},
        {"headings",
         QStringLiteral("# First heading\nParagraph under it with ***bold italic*** and `code`.\n## Second *heading*\n"
                        "Text.\n### Third `heading`\nMore text with **bold** and *italic*.\n#### Not a heading\n\n"
                        "# Heading at the end"),
         [](FileNote &, SettingsBuilder &) {}},
        {"amended", sectionednote::body(4),
         [](FileNote &n, SettingsBuilder &s) {
             n.amendedAt = QDateTime(QDate(2026, 1, 9), QTime(10, 0), Qt::UTC);
             n.amendedBy = QStringLiteral(" Sam ");
             s.dateStyle = LayoutConstants::DateFormatStyle::long_;
         }},
        {"hostile",
         QStringLiteral("Smile \U0001F600\U0001F3FD \u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627\n")
             + QString(3000, QLatin1Char('w')) + QStringLiteral("\n**bold *and ***more** ` *\n\u00A0\tTabbed\ttext"),
         [](FileNote &, SettingsBuilder &) {}},
    };
    // Empty when the variable is not set; the notes are then still generated and checked, but not
    // copied anywhere.
    const QString folder = qEnvironmentVariable("QUILLANE_PDF_PAGES_DIR");
    for (const Case &c : cases) {
        FileNote note = sampleNote(c.body);
        SettingsBuilder settings;
        c.change(note, settings);
        const auto made = PDFGenerator(settings.build()).generate(note);
        ASSERT_TRUE(made.ok()) << c.name;
        const QString name = QString::fromLatin1(c.name) + QStringLiteral(".pdf");
        const QString path = writePdf(name, made.value());
        EXPECT_GE(pageCount(path), 1) << c.name;
        if (!folder.isEmpty()) {
            // QFile::copy does not replace an existing file, so the page set of an earlier run has
            // to go first. The result is ignored because on a first run there is nothing to
            // remove.
            QFile::remove(QDir(folder).filePath(name));
            EXPECT_TRUE(QFile::copy(path, QDir(folder).filePath(name))) << c.name;
        }
    }
}

TEST(PDFGeneratorFile, ArchivalWhateverTheNoteHolds)
{
    // Control characters and tabs in the texts the document information and the header are made
    // from, and a logo: writePdf's archival check covers the file as a whole.
    SettingsBuilder settings;
    // The pattern has partly transparent pixels, so the archival check also meets an image with
    // alpha.
    settings.logo = patternedPng(120, 40);
    FileNote note = sampleNote(QStringLiteral("Ring \u0007the bell") + QChar(0)
                               + QStringLiteral(".\n- item\u001B\uFFF9one"));
    // Should come out as "Call with agent now": the control character vanishes, the tab and the
    // line feed each become a space, and the outer spaces are trimmed.
    note.noteDescription = QStringLiteral(" Call\u0007 with\tagent\nnow ");
    note.context.clientName = QStringLiteral("SMITH\u0007 John");
    note.author = QStringLiteral("Sam\u0001 Lawyer");
    note.telephoneNumber = QStringLiteral("02\t9999\u0085ext. 12");
    const auto made = PDFGenerator(settings.build()).generate(note);
    ASSERT_TRUE(made.ok());
    const QString path = writePdf(QStringLiteral("control.pdf"), made.value());

    // No interpolation flag at all on the logo.
    const QByteArray raw = runTool(
        QStringLiteral("qpdf"),
        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), path, QStringLiteral("-")});
    // Searches for the key itself, so an entry set to false would fail as well.
    EXPECT_FALSE(raw.contains("/Interpolate"));

    // One cleaned title, and dates in the standard form.
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-rawdates"), path}));
    // The line feed at the end of the expected text makes sure that nothing follows the cleaned
    // title.
    EXPECT_TRUE(info.contains(
        QStringLiteral("Title:           Telephone Attendance – SMITH John – Estate of – Call with agent now\n")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Author:          Sam Lawyer\n")));
    // Fourteen digits for date and time, then the zone offset with its apostrophes, for example
    // D:20260108143000+11'00'. The -rawdates option makes pdfinfo print the stored text instead of
    // a formatted date.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("CreationDate: +D:\\d{14}[+-]\\d\\d'\\d\\d'\\n")).match(info).hasMatch())
        << info.toStdString();

    // Nothing drawn for the control characters; the tab in a one-line value reads as a space.
    const QString page = pageText(path, 1);
    // The number and its extension are looked for separately, because the character between them,
    // U+0085, is a control character and not a space.
    EXPECT_TRUE(page.contains(QStringLiteral("02 9999"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("SMITH John")));
    EXPECT_TRUE(page.contains(QStringLiteral("Ring the bell.")));
    EXPECT_TRUE(page.contains(QStringLiteral("itemone")));
    EXPECT_TRUE(page.contains(QStringLiteral("ext. 12")));
    // Looks for the code numbers of the control characters in the extracted page text, in both
    // letter cases because contains() is case-sensitive. The note's own texts must therefore avoid
    // these digit runs: a telephone number with "0000" in it would fail here.
    for (const char *hex : {"0007", "0000", "001B", "001b", "0085", "FFF9", "fff9"})
        EXPECT_FALSE(page.contains(QLatin1String(hex))) << hex;
}

} // namespace
