/*
 * Builds the settings page for how notes are saved and laid out: format, letterhead, logo, paper
 * and margins, with a painted preview of the header. Each control writes its value to the settings
 * as the user changes it; the settings' changed signal then runs refresh(), which copies the
 * stored values back into the controls and redraws the preview. That loop ends because refresh()
 * sets controls in ways that don't trigger their writing handlers. A logo is read on a thread of
 * its own, with one flag keeping a second import from starting until finishImport() has run.
 */
#include "app/settings-window/DocumentSettingsPane.h"

#include "app/settings-window/SettingsForm.h"
#include "app/settings/AppSettings.h"
#include "app/settings/LogoSize.h"
#include "app/settings/PageMarginsDisplay.h"
#include "app/widgets/ShortcutText.h"

#include "VellumcraftUI/PlainTextDocument.h"
#include "platform/core/RunInBackground.h"

#include <QAbstractTextDocumentLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace quillane {

namespace {

// Gives a null pixmap when there is no logo or its bytes don't decode, and callers test isNull()
// for both cases. The bytes must pass LogoNormaliser's check before Qt is asked to load them.
QPixmap logoPixmap(const std::optional<QByteArray> &data)
{
    QPixmap pixmap;
    if (data && LogoNormaliser::decodes(*data))
        pixmap.loadFromData(*data);
    return pixmap;
}

// The top of a PDF note's header, drawn from the settings as they are now.
class HeaderPreviewWidget : public QWidget
{
public:
    explicit HeaderPreviewWidget(AppSettings &settings, QWidget *parent = nullptr)
        : QWidget(parent), m_settings(settings)
    {
        setAccessibleName(QObject::tr("Header preview showing how your file notes will appear"));
        setMinimumHeight(140);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {400, preferredHeight()}; }
    // Estimates the height without painting. With a line spacing of 16, no logo, a firm name,
    // details and four rows, the text takes 16 + 48 = 64, and the total is 64 + 8 + 4 × 20 + 8 =
    // 160. A logo counts when it is taller than the text beside it.
    int preferredHeight() const
    {
        const auto preview = DocumentSettingsPane::headerPreview(m_settings);
        const int line = fontMetrics().lineSpacing();
        int letterhead = 0;
        if (preview.showsLogo)
            letterhead = int(preview.logoHeight);
        // Details are counted as three full lines however short they are, matching the most that
        // paintEvent() gives them.
        const int text = (preview.firmName.isEmpty() ? 0 : line) + (preview.letterheadDetail.isEmpty() ? 0 : line * 3);
        letterhead = std::max(letterhead, text);
        return letterhead + 8 + int(preview.rows.size()) * (line + 4) + 8;
    }
    // Has to be called after a change of settings: it reloads the logo kept for painting and fits
    // the height to the new content. The fixed height replaces the minimum of 140 set in the
    // constructor, with 60 as the floor.
    void refreshPreview()
    {
        m_logo = logoPixmap(m_settings.logoImageData());
        setFixedHeight(std::max(preferredHeight(), 60));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const auto preview = DocumentSettingsPane::headerPreview(m_settings);
        const QColor secondary = palette().color(QPalette::PlaceholderText);
        int x = 0;
        int y = 0;
        int letterheadHeight = 0;
        if (preview.showsLogo && !m_logo.isNull()) {
            // At least one pixel, because scaling to a height of zero gives a null pixmap.
            const int h = std::max(1, int(preview.logoHeight));
            const QPixmap scaled = m_logo.scaledToHeight(h, Qt::SmoothTransformation);
            p.drawPixmap(0, 0, scaled);
            // Text starts 8 pixels to the right of the logo, or at the left edge when there is
            // none.
            x = scaled.width() + 8;
            letterheadHeight = h;
        }
        int textY = 0;
        if (!preview.firmName.isEmpty()) {
            QFont bold = font();
            bold.setWeight(QFont::DemiBold);
            p.setFont(bold);
            p.setPen(palette().color(QPalette::WindowText));
            const QFontMetrics fm(bold);
            // Drawing at a point places the baseline there, so the ascent is added to keep the top
            // of the letters at textY.
            p.drawText(x, textY + fm.ascent(), preview.firmName);
            textY += fm.lineSpacing() + 2;
        }
        if (!preview.letterheadDetail.isEmpty()) {
            QFont small = font();
            small.setPointSizeF(small.pointSizeF() * 0.85);
            p.setFont(small);
            p.setPen(secondary);
            const QRect box(x, textY, width() - x, QFontMetrics(small).lineSpacing() * 3);
            QRect used;
            // The rectangle used receives the space the wrapped text takes, so one line of details
            // doesn't push the rows down by three.
            p.drawText(box, Qt::TextWordWrap, preview.letterheadDetail, &used);
            textY += used.height();
        }
        letterheadHeight = std::max(letterheadHeight, textY);
        // The gap of 8 is left out when there is neither logo nor text, and the rows then start at
        // the top.
        y = letterheadHeight > 0 ? letterheadHeight + 8 : 0;
        QFont labelFont = font();
        labelFont.setPointSizeF(labelFont.pointSizeF() * 0.85);
        labelFont.setWeight(QFont::Medium);
        QFont valueFont = font();
        valueFont.setPointSizeF(valueFont.pointSizeF() * 0.92);
        // Labels and values use different sizes, so the taller of the two sets the row height and
        // both are centred within it.
        const int line = std::max(QFontMetrics(labelFont).lineSpacing(), QFontMetrics(valueFont).lineSpacing());
        for (const auto &row : preview.rows) {
            p.setFont(labelFont);
            p.setPen(secondary);
            // Labels have a column 96 wide and values start at 104, which leaves 8 between them.
            p.drawText(QRect(0, y, 96, line), Qt::AlignLeft | Qt::AlignVCenter, row.first);
            p.setFont(valueFont);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(QRect(104, y, width() - 104, line), Qt::AlignLeft | Qt::AlignVCenter, row.second);
            y += line + 4;
        }
    }

private:
    AppSettings &m_settings;
    QPixmap m_logo;
};

// Makes a row of buttons of which one at a time is checked. Ids run from 0 in the order of the
// titles, and callers use them as indexes into allCases(), so the titles must be given in that
// same order. The row owns the group and the buttons.
QButtonGroup *segmented(const QStringList &titles, QWidget *row, QHBoxLayout *layout)
{
    auto *group = new QButtonGroup(row);
    group->setExclusive(true);
    int id = 0;
    for (const QString &title : titles) {
        auto *button = new QPushButton(title, row);
        button->setCheckable(true);
        // Otherwise a button in a dialog could take the Return key meant for a text field.
        button->setAutoDefault(false);
        group->addButton(button, id++);
        layout->addWidget(button);
    }
    layout->setSpacing(0);
    return group;
}

} // namespace

// Gathers what the preview shows, for both measuring and painting, so the two work from the same
// content. It gives three to five rows: reference, name and date are always there, while category
// and author appear when there is something to show.
DocumentSettingsPane::HeaderPreview DocumentSettingsPane::headerPreview(const AppSettings &settings)
{
    HeaderPreview preview;
    const auto logo = settings.logoImageData();
    // Stored bytes that don't decode count as no logo.
    preview.showsLogo = logo && LogoNormaliser::decodes(*logo);
    // The preview is drawn at four fifths of the set height: a logo limit of 50 gives 40.
    preview.logoHeight = settings.logoMaxHeight() * 0.8;
    preview.firmName = settings.firmName();
    // Details of nothing but white space are treated as empty, but otherwise the text is kept
    // untrimmed.
    if (!settings.letterheadDetail().trimmed().isEmpty())
        preview.letterheadDetail = settings.letterheadDetail();
    const IndustryProfile profile = settings.industryProfile();
    const PDFLabelMappings &labels = profile.labelMappings;
    const ParseExample &example = profile.parsingPattern.exampleOutput;
    // The profile's example may lack a number or a name, and a fixed sample then fills the row.
    preview.rows.append({labels.referenceNumberLabel, example.referenceNumber.value_or(QStringLiteral("013456"))});
    preview.rows.append({labels.primaryNameLabel, example.primaryName.value_or(tr("SMITH John"))});
    if (example.category)
        preview.rows.append({labels.categoryLabel, *example.category});
    preview.rows.append({labels.dateLabel, settings.dateFormatStyle().example(settings.timeFormat())});
    if (!settings.authorName().isEmpty())
        preview.rows.append({labels.authorLabel, settings.authorName()});
    return preview;
}

QString DocumentSettingsPane::formatFooter(OutputFormat format)
{
    QString description;
    switch (format) {
    case OutputFormat::pdf:
        description = tr("Professional PDF file notes");
        break;
    case OutputFormat::markdown:
        description = tr("Markdown (with a metadata header)");
        break;
    case OutputFormat::both:
        description = tr("A PDF and a Markdown copy of every note");
        break;
    }
    // Both values go into one arg() call, which fills the two places in a single pass, so a
    // percent sign in the first can't be taken for a place marker.
    return tr("%1. PDF is print-ready; Markdown is plain text you can search and edit. Each note can change this in "
              "the panel (%2).")
        .arg(description, ShortcutText::displayString(QStringLiteral("f"), Qt::ControlModifier | Qt::AltModifier));
}

// Creates the controls section by section, then connects to the settings, and calls refresh()
// last. The order matters, since refresh() touches nearly all the controls and needs them to
// exist; it also gives them their first values.
DocumentSettingsPane::DocumentSettingsPane(const SettingsServices &services, QWidget *parent)
    : SettingsPane(parent), m_services(services), m_settings(*services.settings)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    // Format
    auto format = form->addSection(tr("Format"));
    m_formatFooter = format.footer;
    auto *formatButtons = new QWidget;
    auto *formatLayout = new QHBoxLayout(formatButtons);
    formatLayout->setContentsMargins(0, 0, 0, 0);
    m_format = segmented({tr("PDF"), tr("Markdown"), tr("Both")}, formatButtons, formatLayout);
    for (QAbstractButton *button : m_format->buttons())
        button->setAccessibleDescription(tr("The default format; each note can change it in the panel"));
    // idClicked comes from a click and not from setChecked(), so refresh() can check a button
    // without writing the format back. The ids follow the order of the titles above, which must
    // match OutputFormat::allCases().
    connect(m_format, &QButtonGroup::idClicked, this,
            [this](int id) { m_settings.setOutputFormat(OutputFormat::allCases().at(id)); });
    format.rows->addWidget(SettingsForm::labelledRow(tr("Save notes as"), formatButtons));

    // Letterhead
    auto letterhead = form->addSection(
        tr("Letterhead"),
        tr("All optional. In PDF notes the logo sits beside the firm name, with the details in small print underneath."));
    m_firm = new QLineEdit;
    m_firm->setPlaceholderText(tr("Optional"));
    m_firm->setAccessibleDescription(tr("Appears in the header of every note"));
    m_firm->setMinimumWidth(260);
    // textEdited is sent for the user's typing but not for setText(), so refresh() doesn't set
    // this off.
    connect(m_firm, &QLineEdit::textEdited, this, [this](const QString &text) { m_settings.setFirmName(text); });
    letterhead.rows->addWidget(SettingsForm::labelledRow(tr("Firm name"), m_firm));
    m_details = new QPlainTextEdit;
    m_details->setPlaceholderText(tr("Address, phone, ABN (optional)"));
    m_details->setAccessibleName(tr("Letterhead details"));
    m_details->setAccessibleDescription(
        tr("Small print under the firm name in PDF notes, such as an address or phone number"));
    // Tab moves to the next control, as in the single-line fields, instead of being typed into the
    // details.
    m_details->setTabChangesFocus(true);
    m_details->setMinimumWidth(260);
    // This editor has no signal for user edits alone, and textChanged also fires when the text is
    // set from code. Comparing with the stored value first avoids writing back what is already
    // there.
    connect(m_details, &QPlainTextEdit::textChanged, this, [this] {
        // Read as written: no-break spaces and line breaks stay as the user gave them.
        const QString details = PlainTextDocument::text(m_details->document());
        if (details != m_settings.letterheadDetail())
            m_settings.setLetterheadDetail(details);
    });
    m_details->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lines wrapped anew by a change of width count as well as those typed.
    connect(m_details->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &DocumentSettingsPane::fitDetailsHeight);
    letterhead.rows->addWidget(SettingsForm::labelledRow(tr("Details"), m_details));
    m_author = new QLineEdit;
    m_author->setPlaceholderText(tr("Optional"));
    m_author->setAccessibleDescription(tr("Your name as it appears in file notes"));
    m_author->setMinimumWidth(260);
    connect(m_author, &QLineEdit::textEdited, this, [this](const QString &text) { m_settings.setAuthorName(text); });
    letterhead.rows->addWidget(SettingsForm::labelledRow(tr("Author"), m_author));

    auto *logoRow = new QWidget;
    auto *logoLayout = new QHBoxLayout(logoRow);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->setSpacing(12);
    logoLayout->addWidget(new QLabel(tr("Logo")));
    logoLayout->addStretch(1);
    m_thumbnail = new QLabel;
    m_thumbnail->setAccessibleName(tr("Current logo"));
    logoLayout->addWidget(m_thumbnail);
    m_remove = new QPushButton(tr("Remove"));
    connect(m_remove, &QPushButton::clicked, this, [this] { m_settings.setLogoImageData(std::nullopt); });
    logoLayout->addWidget(m_remove);
    // Made without a title, because refresh() picks one depending on whether a logo is stored.
    m_choose = new QPushButton;
    connect(m_choose, &QPushButton::clicked, this, &DocumentSettingsPane::chooseLogo);
    logoLayout->addWidget(m_choose);
    letterhead.rows->addWidget(logoRow);

    auto *sizeButtons = new QWidget;
    auto *sizeLayout = new QHBoxLayout(sizeButtons);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    QStringList sizeTitles;
    for (const LogoSize &size : LogoSize::allCases())
        sizeTitles.append(size.displayName());
    m_logoSize = segmented(sizeTitles, sizeButtons, sizeLayout);
    for (QAbstractButton *button : m_logoSize->buttons())
        button->setAccessibleDescription(tr("How large the logo prints in PDF notes"));
    // Stores the height in points rather than the chosen size, so refresh() has to work back from
    // points to a button.
    connect(m_logoSize, &QButtonGroup::idClicked, this,
            [this](int id) { m_settings.setLogoMaxHeight(LogoSize::allCases().at(id).points()); });
    m_logoSizeRow = SettingsForm::labelledRow(tr("Logo size"), sizeButtons);
    letterhead.rows->addWidget(m_logoSizeRow);

    // Page
    auto page = form->addSection(tr("Page"));
    m_paper = new QComboBox;
    for (const LayoutConstants::PageSize &size : LayoutConstants::PageSize::allCases())
        m_paper->addItem(size.displayName());
    m_paper->setAccessibleDescription(tr("Paper size for PDF notes"));
    // activated is sent for the user's choice and not for setCurrentIndex(), which refresh() uses.
    // The items were added in the order of allCases(), so the index picks the same entry there.
    connect(m_paper, &QComboBox::activated, this,
            [this](int index) { m_settings.setPageSize(LayoutConstants::PageSize::allCases().at(index)); });
    page.rows->addWidget(SettingsForm::labelledRow(tr("Paper size"), m_paper));
    m_margins = new QComboBox;
    for (const LayoutConstants::PageMargins &margins : LayoutConstants::PageMargins::allCases())
        m_margins->addItem(PageMarginsDisplay::displayName(margins, PageMarginsDisplay::prefersMillimetres()));
    m_margins->setAccessibleDescription(tr("Page margins for PDF notes"));
    connect(m_margins, &QComboBox::activated, this,
            [this](int index) { m_settings.setPageMargins(LayoutConstants::PageMargins::allCases().at(index)); });
    page.rows->addWidget(SettingsForm::labelledRow(tr("Margins"), m_margins));

    // Header Preview
    auto preview = form->addSection(tr("Header Preview"), tr("Labels come from your industry profile (Settings › "
                                                             "Filing). Date and time formats are in Note Panel."));
    // refresh() casts m_preview back to HeaderPreviewWidget without a check, so nothing else may
    // be stored in it.
    m_preview = new HeaderPreviewWidget(m_settings);
    preview.rows->addWidget(m_preview);

    // The key that changed is ignored: refresh() goes over the whole page, since the preview also
    // depends on settings edited elsewhere, such as the industry profile and the date format.
    connect(&m_settings, &AppSettings::changed, this, &DocumentSettingsPane::refresh);
    refresh();
}

DocumentSettingsPane::~DocumentSettingsPane() = default;

// As tall as the details' lines as shown, wrapped ones included, from one line up to three (an
// address and a phone number); longer details scroll.
void DocumentSettingsPane::fitDetailsHeight()
{
    const int lines = std::clamp(m_details->document()->lineCount(), 1, maxDetailsLines);
    // Adds the frame and the document's margin on both sides, and 2 to spare. With two lines of
    // 17, a frame of 1 and a margin of 4, that is 34 + 2 + 8 + 2 = 46.
    m_details->setFixedHeight(m_details->fontMetrics().lineSpacing() * lines + 2 * m_details->frameWidth()
                              + int(2 * m_details->document()->documentMargin()) + 2);
}

// Copies the settings into the controls. It runs after each keystroke that is stored, so the text
// fields are set just when they differ; setting them regardless would move the cursor to the end
// while the user types in the middle.
void DocumentSettingsPane::refresh()
{
    const OutputFormat format = m_settings.outputFormat();
    // The enum value serves as the button id, so it must equal the format's place in the row of
    // titles.
    m_format->button(int(OutputFormat::Value(format)))->setChecked(true);
    SettingsForm::setCaptionText(m_formatFooter, formatFooter(format));
    if (m_firm->text() != m_settings.firmName())
        m_firm->setText(m_settings.firmName());
    if (PlainTextDocument::text(m_details->document()) != m_settings.letterheadDetail()) {
        // Keeps the textChanged handler from running while the stored text is being put in, when
        // it could write a half-replaced text back.
        const QSignalBlocker block(m_details);
        PlainTextDocument::setText(m_details, m_settings.letterheadDetail());
    }
    // Called even when the text is unchanged, which also gives the editor its height on the first
    // run.
    fitDetailsHeight();
    if (m_author->text() != m_settings.authorName())
        m_author->setText(m_settings.authorName());

    const auto logo = m_settings.logoImageData();
    const QPixmap pixmap = logoPixmap(logo);
    m_thumbnail->setVisible(!pixmap.isNull());
    m_remove->setVisible(!pixmap.isNull());
    // Scaled to fit within 96 by 32 with its proportions kept: a picture of 400 by 100 becomes 96
    // by 24.
    if (!pixmap.isNull())
        m_thumbnail->setPixmap(pixmap.scaled(QSize(96, 32), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_choose->setText(logo ? tr("Change Logo…") : tr("Choose Logo…"));
    // Disabled while an import runs; finishImport() calls refresh() again to enable it.
    m_choose->setEnabled(!m_importing);
    m_logoSizeRow->setVisible(logo.has_value());
    const auto size = LogoSize::fromPoints(m_settings.logoMaxHeight());
    // An exclusive group won't let its checked button be unchecked. The stored height may match no
    // named size, and then none should be checked, so the rule is lifted for the loop and restored
    // after it.
    m_logoSize->setExclusive(false);
    for (QAbstractButton *button : m_logoSize->buttons())
        button->setChecked(size && m_logoSize->id(button) == int(LogoSize::Value(*size)));
    m_logoSize->setExclusive(true);

    // The enum values are used as indexes, so they must follow the order in which allCases()
    // filled the boxes.
    m_paper->setCurrentIndex(int(LayoutConstants::PageSize::Value(m_settings.pageSize())));
    m_margins->setCurrentIndex(int(LayoutConstants::PageMargins::Value(m_settings.pageMargins())));
    static_cast<HeaderPreviewWidget *>(m_preview)->refreshPreview();
}

void DocumentSettingsPane::chooseLogo()
{
    // The chooser is a function supplied from outside and may be empty, in which case the button
    // does nothing.
    if (!m_services.chooser.chooseFile)
        return;
    SettingsFileChooser::FileRequest request;
    request.title = tr("Choose Logo Image");
    request.nameFilters = {tr("Images (*.png *.jpg *.jpeg *.tif *.tiff)")};
    // No path means nothing was chosen, and the logo stays as it is.
    if (const auto path = m_services.chooser.chooseFile(window(), request))
        importLogo(*path);
}

// Starts an import and returns before it is done. True means that it was started, not that it
// worked; the outcome comes with logoImportFinished. False means that another is still running,
// and no signal is sent for the refused call.
bool DocumentSettingsPane::importLogo(const QString &path)
{
    if (m_importing)
        return false;
    // Set before refresh(), which reads it to disable the button.
    m_importing = true;
    refresh();
    // The picture may be on a share that stops answering: its read then never ends, and must not
    // hold a pool thread that the quit waits for.
    // One import at a time already; one that gets no thread is a picture that can't be read.
    runOnOwnThread(
        {}, [path] { return LogoNormaliser::importFile(path); }, this,
        [this](const Result<QByteArray, LogoNormaliser::Failure> &logo) { finishImport(logo); },
        Result<QByteArray, LogoNormaliser::Failure>(LogoNormaliser::Failure::unreadable));
    return true;
}

// Ends an import whether it worked, failed or never got a thread, the last arriving as unreadable.
// On failure the logo already stored is left alone.
void DocumentSettingsPane::finishImport(const Result<QByteArray, LogoNormaliser::Failure> &logo)
{
    // Cleared first, so that the refreshes that follow enable the button again.
    m_importing = false;
    if (logo)
        m_settings.setLogoImageData(logo.value());
    else
        showImportAlert(logo.error());
    // Needed after a failure, when no setting has changed and nothing else would enable the
    // button.
    refresh();
    // Sent last, when the settings, the controls and the alert are already up to date for whoever
    // listens.
    emit logoImportFinished(logo.ok());
}

// Turns the failure into advice the user can act on. Unreadable, not an image and not encodable
// share one message, since the remedy is the same: choose another file.
void DocumentSettingsPane::showImportAlert(LogoNormaliser::Failure failure)
{
    QString message;
    switch (failure) {
    case LogoNormaliser::Failure::tooLarge:
        message = tr("The selected image is too large to use as a logo. Choose a file under 20 MB and 64 megapixels.");
        break;
    case LogoNormaliser::Failure::notAFile:
        message = tr("The selected item isn't an ordinary file. Choose a PNG, JPEG or TIFF file.");
        break;
    case LogoNormaliser::Failure::unreadable:
    case LogoNormaliser::Failure::notAnImage:
    case LogoNormaliser::Failure::cannotEncode:
        message = tr("The selected file couldn't be read as an image. Choose a PNG, JPEG or TIFF file.");
        break;
    }
    m_alert = SettingsForm::alert(this, QMessageBox::Warning, tr("Couldn't Import Logo"), message);
    m_alert->addButton(tr("OK"), QMessageBox::RejectRole);
    // The pointer is cleared when the box is destroyed, so it isn't left pointing at a deleted
    // object.
    connect(m_alert, &QObject::destroyed, this, [this] { m_alert = nullptr; });
    // Opens without blocking, so finishImport() goes on to its refresh and signal while the alert
    // is still showing.
    m_alert->open();
}

} // namespace quillane
