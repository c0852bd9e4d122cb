/*
 * Turns a note into a paginated, tagged PDF by measuring everything first and drawing it
 * afterwards. generate places the first page's header, styles the parsed Markdown body, has
 * Document break it into measured lines and lets paginate assign line ranges to pages; render then
 * draws those ranges and hands the bytes to the finisher. A Document carries the engine, layouts
 * and positions from one pass to the other, and its body must be drawn from top to bottom because
 * laid-out stretches are released on the way. A failure in creating, drawing, closing or finishing
 * the file reaches the caller as a single error value.
 */
#include "Vellumcraft/pdf/PDFGenerator.h"

#include "Vellumcraft/pdf/TrimmedText.h"

#include "Vellumcraft/FileNote.h"
#include "Vellumcraft/LayoutConstants.h"
#include "Vellumcraft/MarkdownBodyParser.h"
#include "Vellumcraft/TextUtils.h"
#include "platform/core/Logging.h"
#include "platform/pdf/ArchivalFinisher.h"
#include "platform/pdf/CairoPdfContext.h"
#include "platform/pdf/PdfImage.h"
#include "platform/pdf/TextEngine.h"
#include "platform/pdf/TextLayout.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcPdf, "com.quillane.PDFGenerator", QtInfoMsg)

using pdf::Font;
using pdf::FontWeight;
using pdf::TextRole;

const QString kMiddleDot = QStringLiteral(" \u00B7 ");

Font uiFont(double size, FontWeight weight)
{
    return Font{pdf::FontFamily::userInterface, size, weight, false};
}

// Running header and footer are one line each: line breaks and tabs inside a value become spaces.
QString onOneLine(QString s)
{
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        if (u == '\n' || u == '\r' || u == 0x2028 || u == 0x2029 || u == 0x85 || u == '\t')
            c = QLatin1Char(' ');
    }
    return s;
}

// A tab in a header value would jump to the layout's tab grid and open a wide gap inside a name
// or a number; it reads as the space it stands for.
QString tabsAsSpaces(QString s)
{
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

pdf::ParagraphFormat spacedParagraph(double lineSpacing)
{
    pdf::ParagraphFormat format;
    format.lineSpacing = lineSpacing;
    return format;
}

// Characters [from, to) of a styled text with their runs.
pdf::AttributedText slice(const pdf::AttributedText &text, qsizetype from, qsizetype to)
{
    pdf::AttributedText out;
    out.text = text.text.mid(from, to - from);
    for (const pdf::TextRun &run : text.runs) {
        // A run that crosses a cut is clipped and counted from the new start: a run at 10 of
        // length 20, cut to [15, 40), becomes one at 0 of length 15. For a run wholly outside, end
        // is not past start and the run is left out.
        const qsizetype start = std::max(run.start, from);
        const qsizetype end = std::min(run.start + run.length, to);
        if (end <= start)
            continue;
        pdf::TextRun piece = run;
        piece.start = start - from;
        piece.length = end - start;
        out.runs.append(piece);
    }
    return out;
}

// A body is laid out a stretch of whole paragraphs at a time, about this many characters. The
// stretches of a body's first characters keep their glyphs from measuring to drawing; every later
// stretch lets its glyphs go once measured and is laid out again when drawn. So an ordinary note
// is laid out once, and a body of megabytes never holds the glyphs of all its pages at once.
constexpr qsizetype kStretchChars = 32 * 1024;
// That is 131,072 characters, compared with the index where a stretch ends, so a stretch that
// starts inside the limit but ends past it is not kept.
constexpr qsizetype kKeptChars = 4 * kStretchChars;

} // namespace

// Everything one document is laid out with, measured once and then drawn as measured.
struct PDFGenerator::Document
{
    // Declared before the members that hold layouts, so it is destroyed after the layouts that
    // were built with it.
    pdf::TextEngine engine;
    double pageWidth = 0;
    double pageHeight = 0;
    double margin = 0;
    double contentWidth = 0;

    struct PlacedText
    {
        std::unique_ptr<pdf::TextLayout> layout;
        QPointF at;
    };
    struct HeaderItem
    {
        enum class Kind : quint8 { texts, logo, rule } kind = Kind::texts;
        std::optional<pdf::StructureType> structure;
        std::vector<PlacedText> texts;
        QRectF rect;      // logo
        QPointF from, to; // rule
    };
    std::vector<HeaderItem> header;
    std::optional<pdf::PdfImage> logo;
    double bodyTop = 0;

    // The body, its lines as measured, and the stretches it is laid out in.
    pdf::AttributedText body;
    // Line heights run on through the whole body, across stretches and pages; a position on a page
    // comes from subtracting the minY of that page's first line.
    QList<BodyLine> bodyLines;
    // Both ranges exclude their end. firstLine turns a body line number into a line number of this
    // stretch's own layout, and top lets the stretch be laid out again at the same heights.
    struct Stretch
    {
        qsizetype start = 0, end = 0;         // characters of the body
        qsizetype firstLine = 0, endLine = 0; // lines of the body
        double top = 0;
    };
    std::vector<Stretch> stretches;
    QList<PageSlice> slices;

    // Lays the body out stretch by stretch, keeping only the lines' measures.
    void measureBody(double width)
    {
        const QString &text = body.text;
        qsizetype start = 0;
        double top = 0;
        while (start < text.size()) {
            qsizetype end = text.size();
            // A cut is made just after the first line feed at or beyond 32,768 characters from
            // start, so no paragraph is divided between stretches. With that feed at index 33,000
            // the first stretch is [0, 33001) and the next begins at 33,001. Where no feed
            // follows, the rest of the body is one stretch, however long.
            if (text.size() - start > kStretchChars) {
                const qsizetype feed = text.indexOf(QLatin1Char('\n'), start + kStretchChars);
                if (feed >= 0)
                    end = feed + 1;
            }
            Stretch stretch{start, end, bodyLines.size(), bodyLines.size(), top};
            auto layout = std::make_unique<pdf::TextLayout>(engine, slice(body, start, end), width, top);
            for (const pdf::LayoutLine &l : layout->lines()) {
                const qsizetype location = start + l.start;
                const std::optional<TextRole> role = body.roleAt(location);
                bodyLines.append(
                    BodyLine{location, l.length, l.minY, l.maxY, body.blockAt(location),
                             role == TextRole::heading1 || role == TextRole::heading2 || role == TextRole::heading3});
            }
            stretch.endLine = bodyLines.size();
            if (!layout->lines().isEmpty())
                top = layout->lines().last().maxY;
            stretches.push_back(stretch);
            // A stretch that is not kept still gets a null entry, so that layouts and stretches
            // share their indexes, which stretchLayout depends on.
            layouts.push_back(end <= kKeptChars ? std::move(layout) : nullptr);
            start = end;
        }
    }

    // The laid-out stretch holding body line `line`, made again when drawing reaches it unless
    // it was kept; the stretches drawn before are let go.
    const pdf::TextLayout &stretchLayout(qsizetype line, double width, const Stretch **stretch)
    {
        // Drawing has to ask for lines in rising order: m_drawn only moves forward, and an earlier
        // line would be answered from the current stretch. The bound stops the walk at the last
        // stretch. At least one stretch must exist, which holds whenever a page slice has lines.
        // The reference returned lasts until a call that moves past its stretch.
        while (m_drawn + 1 < stretches.size() && stretches[m_drawn].endLine <= line) {
            layouts[m_drawn].reset();
            ++m_drawn;
        }
        const Stretch &s = stretches[m_drawn];
        if (!layouts[m_drawn])
            layouts[m_drawn] = std::make_unique<pdf::TextLayout>(engine, slice(body, s.start, s.end), width, s.top);
        *stretch = &s;
        return *layouts[m_drawn];
    }

private:
    std::vector<std::unique_ptr<pdf::TextLayout>> layouts; // one per stretch, while it holds glyphs
    size_t m_drawn = 0;

public:
    std::unique_ptr<pdf::TextLayout> layout(const QString &text, const Font &font, double white,
                                            const pdf::ParagraphFormat &format, std::optional<double> width)
    {
        return std::make_unique<pdf::TextLayout>(engine, pdf::AttributedText(text, font, white, format), width);
    }
};

// Draws through cairo and finishes with the archival pass; the other constructor accepts any
// factory and finisher, and render counts an empty one of either as a failure.
PDFGenerator::PDFGenerator(std::shared_ptr<const DocumentSettingsProviding> settings)
    : PDFGenerator(std::move(settings), &pdf::CairoPdfContext::create, &pdf::ArchivalFinisher::finish)
{
}

PDFGenerator::PDFGenerator(std::shared_ptr<const DocumentSettingsProviding> settings, ContextFactory factory,
                           Finisher finisher)
    : m_settings(std::move(settings)), m_factory(std::move(factory)), m_finisher(std::move(finisher))
{
}

// --- Header rows -------------------------------------------------------------------------------

QList<PDFGenerator::HeaderRow> PDFGenerator::headerRows(const FileNote &note) const
{
    // Rows come out in printing order. An empty label switches off its row for reference number,
    // names, category, attendees, call-with and duration; date, author and telephone are added
    // without looking at their label.
    const DocumentSettingsProviding &s = *m_settings;
    const MatterContext &context = note.context;
    QList<HeaderRow> rows;

    if (context.matterNumber && !s.label(PDFField::referenceNumber).isEmpty())
        rows.append({s.label(PDFField::referenceNumber), *context.matterNumber});
    // The folder name stands in when there is no client name, and also when there is one but its
    // label is empty, so at most one of the two name rows appears.
    if (context.clientName && !s.label(PDFField::primaryName).isEmpty())
        rows.append({s.label(PDFField::primaryName), *context.clientName});
    else if (!s.label(PDFField::secondaryName).isEmpty())
        rows.append({s.label(PDFField::secondaryName), context.matterFolderName()});
    if (context.matterType && !s.label(PDFField::category).isEmpty())
        rows.append({s.label(PDFField::category), *context.matterType});
    rows.append({s.label(PDFField::date),
                 LayoutConstants::formatDateTime(note.createdAt, s.timeFormat(), s.dateFormatStyle())});
    if (note.author && !note.author->isEmpty())
        rows.append({s.label(PDFField::author), *note.author});
    const QStringList attendees = note.trimmedAttendees();
    if (!s.attendeesLabel().isEmpty() && !attendees.isEmpty())
        rows.append({s.attendeesLabel(), attendees.join(QStringLiteral(", "))});
    const bool hasTelephone = note.telephoneNumber && !note.telephoneNumber->isEmpty();
    if (hasTelephone) {
        QString value = *note.telephoneNumber;
        if (!note.trimmedCounterparty() && note.callDirection)
            value += QStringLiteral(", ") + note.callDirection->midSentenceText();
        rows.append({s.label(PDFField::telephone), value});
    }
    bool callWithShown = false;
    if (!s.callWithLabel().isEmpty()) {
        if (const auto party = note.counterpartyWithDirection()) {
            rows.append({s.callWithLabel(), *party});
            callWithShown = true;
        }
    }
    // Shows the direction on its own when neither a call-with row nor a telephone row was added. A
    // telephone row with no counterparty named already ends in the direction.
    if (!s.callWithLabel().isEmpty() && !callWithShown && note.callDirection && !hasTelephone)
        rows.append({tr("Call", "Header label for a call with no named party"), note.callDirection->displayText()});
    if (note.durationMinutes && *note.durationMinutes > 0 && !s.label(PDFField::duration).isEmpty())
        rows.append({s.label(PDFField::duration), FileNote::durationText(*note.durationMinutes)});
    return rows;
}

QString PDFGenerator::runningHeaderText(const FileNote &note) const
{
    const DocumentSettingsProviding &s = *m_settings;
    QStringList parts;
    // Makes the same client-or-folder choice as headerRows, but from trimmed values. Type name and
    // date are added without a condition, so the text has at least two parts.
    if (const auto number = trimmedNonEmpty(note.context.matterNumber);
        number && !s.label(PDFField::referenceNumber).isEmpty())
        parts.append(*number);
    if (const auto client = trimmedNonEmpty(note.context.clientName);
        client && !s.label(PDFField::primaryName).isEmpty())
        parts.append(*client);
    else if (!s.label(PDFField::secondaryName).isEmpty())
        parts.append(note.context.matterFolderName());
    parts.append(note.typeName());
    parts.append(LayoutConstants::formatDate(note.createdAt, s.dateFormatStyle()));
    return parts.join(kMiddleDot);
}

// --- Pagination --------------------------------------------------------------------------------

QList<PDFGenerator::PageSlice> PDFGenerator::paginate(const QList<BodyLine> &lines, double firstPageHeight,
                                                      double laterPageHeight)
{
    QList<PageSlice> pages;
    const qsizetype n = lines.size();
    qsizetype start = 0;
    while (start < n) {
        const double available = pages.isEmpty() ? firstPageHeight : laterPageHeight;
        if (!pages.isEmpty()) {
            // Empty lines never open a page; trailing ones land on no page at all.
            while (start < n && !lines[start].block)
                ++start;
            if (start >= n)
                break;
        }
        const double top = lines[start].minY;
        qsizetype k = start;
        // A line that overruns the area by up to 0.5 still counts as fitting. Afterwards k is the
        // first line that does not fit, or n.
        while (k < n && lines[k].maxY - top <= available + 0.5)
            ++k;
        qsizetype end;
        if (k == n) {
            end = n;
        } else if (k == start) {
            if (pages.isEmpty()) {
                // Not even one line fits under the header: page 1 carries the header alone.
                pages.append(PageSlice{start, start});
                // start has not moved, but pages is no longer empty, so the next turn tries the
                // remaining lines against laterPageHeight.
                continue;
            }
            // Taking the line regardless keeps start advancing; an empty slice here would repeat
            // forever.
            end = start + 1; // placed alone; it may run past the page's body area
        } else {
            end = adjustedBreak(lines, start, k, laterPageHeight);
        }
        pages.append(PageSlice{start, end});
        start = end;
    }
    if (pages.isEmpty())
        pages.append(PageSlice{});
    return pages;
}

qsizetype PDFGenerator::adjustedBreak(const QList<BodyLine> &lines, qsizetype start, qsizetype k,
                                      double laterPageHeight)
{
    // k is the first line that does not fit, with start < k < n, so lines[k - 1] and lines[k] both
    // exist. The result lies after start, which paginate needs in order to move on, and at most at
    // k: a break moves up the page, never down.
    const qsizetype n = lines.size();
    qsizetype r = k;
    if (lines[k - 1].block && lines[k].block && *lines[k - 1].block == *lines[k].block) {
        const int block = *lines[k].block;
        qsizetype blockStart = k - 1;
        while (blockStart > 0 && lines[blockStart - 1].block == block)
            --blockStart;
        qsizetype blockEnd = k;
        while (blockEnd < n && lines[blockEnd].block == block)
            ++blockEnd;
        // before counts just the block's lines on this page, since the block may have begun on an
        // earlier one, while after counts the rest of the block to its end.
        const qsizetype before = k - std::max(blockStart, start);
        const qsizetype after = blockEnd - k;
        // A five-line block with four lines fitting has before 4 and after 1, so the break moves
        // up one line and the split is 3 and 2. With one line fitting and four left, the whole
        // block moves, provided it does not open this page and fits a later one; failing that, it
        // is split where the space ran out.
        if (before >= 2 && after >= 2)
            r = k;
        else if (after <= 1 && before >= 3)
            r = k - 1; // no single line of the block alone at the top of the next page
        else if (blockStart > start && lines[blockEnd - 1].maxY - lines[blockStart].minY <= laterPageHeight)
            r = blockStart; // the whole block moves
        else
            r = k;
    }

    // A heading never ends a page: it moves with what follows, unless it already opens the page.
    qsizetype j = r - 1;
    while (j > start && !lines[j].block)
        --j;
    if (j > start && lines[j].isHeading) {
        // A heading that wraps over several lines moves as a whole, so the break goes to its first
        // line.
        const std::optional<int> headingBlock = lines[j].block;
        qsizetype h = j;
        while (h - 1 >= start && lines[h - 1].block == headingBlock)
            --h;
        if (h > start)
            r = h;
    }
    return r > start ? r : k;
}

// --- Generating --------------------------------------------------------------------------------

Result<QByteArray, PDFGenerationError> PDFGenerator::generate(const FileNote &note,
                                                              const std::optional<PDFMetadata> &metadata) const
{
    const DocumentSettingsProviding &s = *m_settings;
    Document doc;
    doc.pageWidth = s.pageSize().width();
    doc.pageHeight = s.pageSize().height();
    doc.margin = s.pageMargins().points();
    doc.contentWidth = doc.pageWidth - 2 * doc.margin;
    const double m = doc.margin;
    const double w = doc.contentWidth;

    // Measure pass of the first page's header: the layouts made here are the ones drawn.
    double y = m;
    {
        const auto firm = trimmedNonEmpty(note.firmName);
        const auto detail = trimmedNonEmpty(s.letterheadDetail());
        double logoWidth = 0, logoHeight = 0, textOffset = 0;
        if (const auto data = s.logoImageData()) {
            doc.logo = pdf::PdfImage::decode(*data);
            // Image data that cannot be decoded gives a letterhead without a logo, not a failed
            // document.
            if (doc.logo) {
                const QSizeF size = doc.logo->size();
                // The configured height is held between 16 and 96, and the image is not enlarged
                // beyond its own height. A 400 by 100 image with a setting of 200 gets height 96
                // and width 384.
                const double maxHeight = std::min(96.0, std::max(16.0, s.logoMaxHeight()));
                const double aspect = size.width() / size.height();
                logoHeight = std::min(maxHeight, size.height());
                logoWidth = aspect * logoHeight;
                // A logo takes at most two fifths of the content width. With a width of 495 the
                // limit is 198, so a logo of 384 by 96 shrinks to 198 by 49.5 and keeps its
                // proportions.
                if (logoWidth > 0.4 * w) {
                    logoWidth = 0.4 * w;
                    logoHeight = logoWidth / aspect;
                }
                textOffset = logoWidth + 16;
            }
        }
        if (doc.logo || firm || detail) {
            const double textX = m + textOffset;
            const double textWidth = w - textOffset;
            std::unique_ptr<pdf::TextLayout> firmLayout, detailLayout;
            if (firm)
                firmLayout = doc.layout(tabsAsSpaces(*firm),
                                        uiFont(LayoutConstants::PDFFontSize::letterhead, FontWeight::semibold), 0,
                                        spacedParagraph(4), textWidth);
            if (detail)
                detailLayout = doc.layout(tabsAsSpaces(*detail),
                                          uiFont(LayoutConstants::PDFFontSize::footer, FontWeight::regular), 0.4,
                                          spacedParagraph(2), textWidth);
            // Heights are read before the layouts are moved into header items, which leaves these
            // pointers null.
            const double firmHeight = firmLayout ? firmLayout->height() : 0;
            const double detailHeight = detailLayout ? detailLayout->height() : 0;
            const double gap = firmHeight > 0 && detailHeight > 0 ? 3 : 0;
            const double textHeight = firmHeight + gap + detailHeight;
            // A 90-high logo beside 50 of text makes a block of 90 with the text 20 down; text
            // taller than the logo starts level with the logo's top.
            const double blockHeight = std::max(logoHeight, textHeight);
            if (doc.logo) {
                Document::HeaderItem item;
                item.kind = Document::HeaderItem::Kind::logo;
                item.rect = QRectF(m, y, logoWidth, logoHeight);
                doc.header.push_back(std::move(item));
            }
            // The text block is centred against a taller logo.
            const double textY = y + std::max(0.0, (logoHeight - textHeight) / 2);
            if (firmLayout) {
                Document::HeaderItem item;
                item.structure = pdf::StructureType::P;
                item.texts.push_back({std::move(firmLayout), QPointF(textX, textY)});
                doc.header.push_back(std::move(item));
            }
            if (detailLayout) {
                Document::HeaderItem item;
                item.structure = pdf::StructureType::P;
                item.texts.push_back({std::move(detailLayout), QPointF(textX, textY + firmHeight + gap)});
                doc.header.push_back(std::move(item));
            }
            y += blockHeight + 24;
        }

        const QList<HeaderRow> rows = headerRows(note);
        const Font labelFont = uiFont(LayoutConstants::PDFFontSize::headerLabel, FontWeight::medium);
        const Font valueFont = uiFont(LayoutConstants::PDFFontSize::headerValue, FontWeight::regular);
        double widest = 0;
        // Labels are measured with their tabs already replaced, as they are drawn. The 14 is the
        // gap before the values: a widest label of 100.3 gives 101 + 14 = 115, and if that becomes
        // the column, labels are laid out in 115 - 14 = 101.
        for (const HeaderRow &row : rows)
            widest = std::max(widest, std::ceil(doc.engine.width(tabsAsSpaces(row.label), labelFont)) + 14);
        // The column is raised to labelColumnMinWidth first and capped at two fifths of the width
        // last, so the cap wins and long labels cannot squeeze the values out.
        const double labelColumn = std::min(0.4 * w,
                                            std::max(LayoutConstants::PDFFontSize::labelColumnMinWidth, widest));
        // Labels are set smaller than values; moving them down puts both first lines on one baseline.
        const double offset = std::max(0.0, doc.engine.ascender(valueFont) - doc.engine.ascender(labelFont));
        for (const HeaderRow &row : rows) {
            auto label = doc.layout(tabsAsSpaces(row.label), labelFont, 0.4, {}, labelColumn - 14);
            auto value = doc.layout(tabsAsSpaces(row.value), valueFont, 0, {}, w - labelColumn);
            const double rowHeight = std::ceil(std::max(label->height() + offset, value->height()));
            Document::HeaderItem item;
            item.structure = pdf::StructureType::P;
            item.texts.push_back({std::move(label), QPointF(m, y + offset)});
            item.texts.push_back({std::move(value), QPointF(m + labelColumn, y)});
            doc.header.push_back(std::move(item));
            y += rowHeight + 4;
        }

        y += 24;
        Document::HeaderItem rule;
        rule.kind = Document::HeaderItem::Kind::rule;
        rule.from = QPointF(m, y);
        rule.to = QPointF(m + w, y);
        doc.header.push_back(std::move(rule));

        y += 25;
        auto title = doc.layout(text::upperCased(note.typeName()),
                                uiFont(LayoutConstants::PDFFontSize::title, FontWeight::bold), 0, spacedParagraph(4),
                                w);
        const double titleHeight = title->height();
        Document::HeaderItem titleItem;
        titleItem.structure = pdf::StructureType::H1;
        titleItem.texts.push_back({std::move(title), QPointF(m, y)});
        doc.header.push_back(std::move(titleItem));
        doc.bodyTop = y + titleHeight + 24;
    }

    // Pagination measures the body's lines and drawing lays the same stretches out again, which
    // gives the same lines.
    const Font bodyFont = uiFont(LayoutConstants::PDFFontSize::body, FontWeight::regular);
    doc.body = MarkdownParser::attributedString(
        MarkdownParser::parse(note.bodyText), bodyFont, 0, 4,
        [&doc](const QString &t, const Font &f) { return doc.engine.width(t, f); });
    doc.measureBody(w);
    // For a page 842 high with margin 50 and bodyTop 300, the first page has 842 - 300 - 50 - 40 =
    // 452 for the body and later pages have 842 - 100 - 40 = 702. A header that fills the page
    // gives 0 instead of a negative height.
    const double firstPageHeight = std::max(0.0, doc.pageHeight - doc.bodyTop - m - 40);
    const double laterPageHeight = doc.pageHeight - 2 * m - 40;
    doc.slices = paginate(doc.bodyLines, firstPageHeight, laterPageHeight);

    const PDFMetadata info = metadata ? *metadata : PDFMetadata(note, {}, PDFMetadata::defaultCreator());
    const std::optional<QByteArray> bytes = render(note, info, doc);
    const qsizetype pageCount = std::max<qsizetype>(1, doc.slices.size());
    if (!bytes) {
        qCCritical(lcPdf, "Failed to generate PDF for note: %s", qUtf8Printable(logging::privatePath(note.typeName())));
        return PDFGenerationError(PDFGenerationError::contextCreationFailed);
    }
    qCDebug(lcPdf, "Generated PDF for note: %s, %ld page(s)", qUtf8Printable(logging::privatePath(note.typeName())),
            long(pageCount));
    return *bytes;
}

// The document is taken by non-const reference because drawing uses it up: stretchLayout frees and
// rebuilds layouts and does not rewind, so one Document serves one call.
std::optional<QByteArray> PDFGenerator::render(const FileNote &note, const PDFMetadata &metadata, Document &doc) const
{
    const DocumentSettingsProviding &s = *m_settings;
    const double W = doc.pageWidth;
    const double H = doc.pageHeight;
    const double m = doc.margin;
    const double w = doc.contentWidth;

    pdf::DocumentInfo info;
    info.title = metadata.title;
    info.creator = metadata.creator;
    info.author = metadata.author;
    info.subject = metadata.subject;
    info.keywords = metadata.keywords;
    // One moment for the document information and the archival metadata, which must agree.
    info.creationDate = QDateTime::currentDateTime();
    std::unique_ptr<pdf::DrawingContext> context = m_factory ? m_factory(info) : nullptr;
    if (!context) {
        qCCritical(lcPdf, "Failed to create PDF context");
        return std::nullopt;
    }
    pdf::DrawingContext &ctx = *context;

    std::optional<QString> stamp;
    if (note.amendedAt) {
        stamp = FileNote::amendmentStamp(
            LayoutConstants::formatDateTime(*note.amendedAt, s.timeFormat(), s.dateFormatStyle()), note.amendedBy);
    }
    const Font smallFont = uiFont(LayoutConstants::PDFFontSize::footer, FontWeight::light);
    pdf::ParagraphFormat headerFormat;
    headerFormat.truncation = pdf::Truncation::tail;
    const pdf::TextLayout runningHeader(
        doc.engine, pdf::AttributedText(onOneLine(runningHeaderText(note)), smallFont, 0.5, headerFormat), w);
    pdf::ParagraphFormat footerFormat;
    footerFormat.alignment = pdf::TextAlignment::center;
    // A footer that is too long loses its middle, so the start of the amendment stamp and the page
    // number at the end both stay readable.
    footerFormat.truncation = pdf::Truncation::middle;

    const int pageCount = int(std::max<qsizetype>(1, doc.slices.size()));
    const QList<BodyLine> &bodyLines = doc.bodyLines;
    const pdf::AttributedText &body = doc.body;
    for (int page = 0; page < pageCount; ++page) {
        ctx.beginPage(W, H);

        double y = m;
        if (page == 0) {
            for (const Document::HeaderItem &item : doc.header) {
                switch (item.kind) {
                case Document::HeaderItem::Kind::logo:
                    ctx.drawImage(*doc.logo, item.rect);
                    break;
                case Document::HeaderItem::Kind::rule:
                    ctx.strokeLine(item.from, item.to, 0.5, 0.8);
                    break;
                case Document::HeaderItem::Kind::texts:
                    if (item.structure)
                        ctx.beginStructure(*item.structure);
                    for (const Document::PlacedText &t : item.texts)
                        ctx.drawText(*t.layout, t.at);
                    if (item.structure)
                        ctx.endStructure(*item.structure);
                    break;
                }
            }
            y = doc.bodyTop;
        } else {
            ctx.drawText(runningHeader, QPointF(m, m - 30));
        }

        if (page < doc.slices.size() && !doc.slices[page].isEmpty()) {
            const PageSlice &slice = doc.slices[page];
            ctx.setFillGrey(0, 1);
            const double top = bodyLines[slice.firstLine].minY;
            // One L tag encloses neighbouring list items. It is tracked per page, so a list that
            // runs over a page break is closed at the foot of one page and opened anew on the
            // next.
            bool listOpen = false;
            qsizetype first = slice.firstLine;
            while (first < slice.endLine) {
                const Document::Stretch *stretch = nullptr;
                const pdf::TextLayout &layout = doc.stretchLayout(first, w, &stretch);
                const QList<pdf::LayoutLine> &stretchLines = layout.lines();
                const qsizetype base = stretch->firstLine;
                qsizetype end = first + 1;
                // Collects the lines of one paragraph to draw under one tag. A paragraph divided
                // by a page break therefore gets a tag on each page.
                while (end < slice.endLine && end < stretch->endLine
                       && stretchLines[end - base].paragraph == stretchLines[first - base].paragraph)
                    ++end;
                const std::optional<TextRole> role = body.roleAt(bodyLines[first].location);
                const QPointF at(m, y + bodyLines[first].minY - top);
                // Empty lines draw nothing and end an open list; their space remains because later
                // positions come from measured heights.
                if (role == TextRole::emptyLine) {
                    if (listOpen) {
                        ctx.endStructure(pdf::StructureType::L);
                        listOpen = false;
                    }
                } else if (role == TextRole::listItem) {
                    if (!listOpen) {
                        ctx.beginStructure(pdf::StructureType::L);
                        listOpen = true;
                    }
                    ctx.beginStructure(pdf::StructureType::LI);
                    ctx.drawText(layout, first - base, end - base, at);
                    ctx.endStructure(pdf::StructureType::LI);
                } else {
                    if (listOpen) {
                        ctx.endStructure(pdf::StructureType::L);
                        listOpen = false;
                    }
                    // Body headings start at H2 because the note's title already holds H1.
                    const pdf::StructureType type = role == TextRole::heading1   ? pdf::StructureType::H2
                                                    : role == TextRole::heading2 ? pdf::StructureType::H3
                                                    : role == TextRole::heading3 ? pdf::StructureType::H4
                                                                                 : pdf::StructureType::P;
                    ctx.beginStructure(type);
                    ctx.drawText(layout, first - base, end - base, at);
                    ctx.endStructure(type);
                }
                first = end;
            }
            if (listOpen)
                ctx.endStructure(pdf::StructureType::L);
        }

        QString footer = FileNote::footerPageText(page + 1, pageCount);
        if (stamp)
            footer = *stamp + kMiddleDot + footer;
        const pdf::TextLayout footerLayout(
            doc.engine, pdf::AttributedText(onOneLine(footer), smallFont, 0.5, footerFormat), W - 2 * m);
        ctx.drawText(footerLayout, QPointF(m, H - m + 20));

        ctx.endPage();
        // A document that broke part-way would still close into a truncated file: refuse it.
        if (!ctx.isHealthy()) {
            qCCritical(lcPdf, "PDF drawing failed on page %d", page + 1);
            return std::nullopt;
        }
    }
    const std::optional<QByteArray> drawn = ctx.finish();
    if (!drawn) {
        qCCritical(lcPdf, "PDF document failed when it was closed");
        return std::nullopt;
    }
    // The finisher receives the same info as the drawing context, creation date included. When it
    // fails, the drawn bytes are dropped and not returned in its place.
    std::optional<QByteArray> finished = m_finisher ? m_finisher(*drawn, info) : std::nullopt;
    if (!finished)
        qCCritical(lcPdf, "PDF document could not be finished as an archival file");
    return finished;
}

} // namespace quillane
