/*
 * Tries out how one folder's name is read and shows the outcome as a headline, label and value
 * rows and a detail line. A folder comes from the dialog, from a drop or from a repeat after a
 * settings change, and all three paths end in runTest, which takes a snapshot of the settings and
 * hands the folder to a resolver. The answer comes back through finishTest, which stores the
 * result. refresh then rebuilds the widgets from m_testedFolder, m_isTesting and m_result, so code
 * that changes one of these has to call it afterwards.
 */
#include "app/settings-window/FolderTestView.h"

#include "Vellumcraft/MatterContext.h"
#include "app/settings-window/SettingsForm.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/OpacityFade.h"
#include "app/widgets/StatusLabel.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillane {

namespace {

// The three labels are matched by position: reference number, primary name, category.
FolderTest::Labels labelsOf(const IndustryProfile &profile)
{
    return {profile.labelMappings.referenceNumberLabel, profile.labelMappings.primaryNameLabel,
            profile.labelMappings.categoryLabel};
}

// cleanPath drops a trailing slash first, because fileName() is empty for a path that ends in one:
// "/m/Smith/" gives "Smith". The root "/" still has no file name, so the path itself is returned.
QString lastComponent(const QUrl &url)
{
    const QString path = QDir::cleanPath(url.toLocalFile());
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace

// The watched configuration and profile start from the current settings, so a first change signal
// about something unrelated starts no test. The settings are held by reference and must outlive
// the view.
FolderTestView::FolderTestView(QString buttonTitle, QString prompt, AppSettings &settings,
                               const SettingsFileChooser &chooser, QWidget *parent, TimerFactory &timers, Clock &clock,
                               AccessibilitySettings &accessibility)
    : QWidget(parent)
    , m_buttonTitle(std::move(buttonTitle))
    , m_prompt(std::move(prompt))
    , m_settings(settings)
    , m_chooser(chooser)
    , m_watchedConfiguration(settings)
    , m_watchedProfile(settings.industryProfile())
{
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_status = SettingsForm::caption(m_prompt, this);
    // At most two lines; a long name is cut in the middle (refresh) rather than at its end.
    m_status->setMaximumHeight(m_status->fontMetrics().lineSpacing() * 2 + 4);
    m_status->setMinimumWidth(40);
    row->addWidget(m_status, 1);
    m_spinner = new QProgressBar(this);
    // An equal minimum and maximum turn the bar into a busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setFixedSize(48, 12);
    m_spinner->setTextVisible(false);
    m_spinner->setAccessibleName(tr("Testing folder"));
    row->addWidget(m_spinner);
    m_button = new QPushButton(m_buttonTitle, this);
    m_button->setAccessibleDescription(tr("Choose a folder to see what Quillane reads from its name"));
    connect(m_button, &QPushButton::clicked, this, &FolderTestView::chooseFolder);
    row->addWidget(m_button);
    column->addLayout(row);

    m_resultBlock = new QWidget(this);
    auto *result = new QVBoxLayout(m_resultBlock);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(6);
    m_headline = new StatusLabel({}, StatusLabel::Kind::warning, m_resultBlock);
    QFont headlineFont = m_headline->textLabel()->font();
    headlineFont.setWeight(QFont::Medium);
    m_headline->textLabel()->setFont(headlineFont);
    result->addWidget(m_headline);
    m_fieldsBox = new QWidget(m_resultBlock);
    m_fields = new QGridLayout(m_fieldsBox);
    m_fields->setContentsMargins(24, 0, 0, 0);
    m_fields->setHorizontalSpacing(12);
    m_fields->setVerticalSpacing(3);
    m_fields->setColumnStretch(1, 1);
    result->addWidget(m_fieldsBox);
    m_detail = SettingsForm::caption({}, m_resultBlock);
    result->addWidget(m_detail);
    column->addWidget(m_resultBlock);
    // Has to exist before the refresh() at the end of the constructor, which already calls
    // setShown on it.
    m_resultFade = std::make_unique<OpacityFade>(*m_resultBlock, false, timers, clock, accessibility);

    connect(&m_settings, &AppSettings::changed, this, &FolderTestView::settingsChanged);
    refresh();
}

FolderTestView::~FolderTestView() = default;

void FolderTestView::chooseFolder()
{
    if (!m_chooser.chooseFolder)
        return;
    SettingsFileChooser::FolderRequest request;
    request.title = tr("Test a Folder");
    request.message = tr("Choose one of your %1 folders (or a folder inside one)")
                          .arg(FolderTest::folderTerm(m_settings.industryProfile().parsingPattern.patternType));
    request.prompt = tr("Test");
    // The dialog opens in the parent of the last tested folder, so its siblings are at hand: after
    // "/m/Smith" it starts in "/m". Before the first test it starts in the matters folder, if one
    // is set.
    if (m_testedFolder)
        request.startFolder = QFileInfo(QDir::cleanPath(m_testedFolder->toLocalFile())).path();
    else if (!m_settings.grantedMattersFolderPath().isEmpty())
        request.startFolder = m_settings.grantedMattersFolderPath();
    // Without a choice nothing is run, and the previous test and its result stay as they are.
    if (const auto chosen = m_chooser.chooseFolder(window(), request))
        runTest(QUrl::fromLocalFile(*chosen));
}

bool FolderTestView::handleDrop(const QList<QUrl> &urls)
{
    // URLs that aren't local, such as web links, are skipped. After the first local one the rest
    // of the drop is ignored, since the view shows a single result.
    for (const QUrl &url : urls) {
        if (url.isLocalFile()) {
            runTest(url);
            return true;
        }
    }
    return false;
}

void FolderTestView::runTest(const QUrl &url)
{
    m_testedFolder = url;
    m_isTesting = true;
    const quint64 sequence = ++m_sequence;
    // Configuration, profile and labels are copied here and travel with the request, so the answer
    // is described under the same settings it was resolved with, even if they change in between.
    const MatterContextResolver::Configuration configuration(m_settings);
    const IndustryProfile profile = m_settings.industryProfile();
    const FolderTest::Labels labels = labelsOf(profile);
    // Shows the spinner before the resolver is called. A resolver that answers at once then has
    // its result drawn last.
    refresh();
    // The answer may arrive after the view is gone; the guarded pointer is null by then and the
    // answer is dropped.
    QPointer<FolderTestView> self(this);
    const Resolver resolve = m_resolver ? m_resolver : Resolver(&MatterContextResolver::resolveAsync);
    resolve(url, configuration,
            [self, sequence, url, configuration, profile, labels](std::optional<MatterContext> context) {
                if (self)
                    self->finishTest(sequence, context, url, configuration, profile, labels);
            });
}

FolderTest::Result FolderTestView::outcome(const std::optional<MatterContext> &context, const QUrl &url,
                                           const MatterContextResolver::Configuration &configuration,
                                           const IndustryProfile &profile, const FolderTest::Labels &labels)
{
    // No context means the item could not be opened. That becomes an ordinary unparsed result
    // without fields, so refresh needs no separate error path.
    if (!context) {
        FolderTest::Result result;
        result.isParsed = false;
        result.headline = tr("Quillane can't open “%1”.").arg(lastComponent(url));
        result.detail = tr("Check that the folder still exists and that you can open it in the file manager.");
        return result;
    }
    return FolderTest::testFolder(*context, url, configuration, profile, labels, context->saveLocationText());
}

void FolderTestView::finishTest(quint64 sequence, const std::optional<MatterContext> &context, const QUrl &url,
                                const MatterContextResolver::Configuration &configuration,
                                const IndustryProfile &profile, const FolderTest::Labels &labels)
{
    if (sequence != m_sequence)
        return; // a newer test owns the spinner and the result
    m_isTesting = false;
    m_result = outcome(context, url, configuration, profile, labels);
    refresh();
}

void FolderTestView::settingsChanged()
{
    const MatterContextResolver::Configuration configuration(m_settings);
    const IndustryProfile profile = m_settings.industryProfile();
    // The signal also fires for settings that don't affect how a folder is read; only a difference
    // in configuration or profile is worth a new test.
    if (configuration == m_watchedConfiguration && profile == m_watchedProfile)
        return;
    m_watchedConfiguration = configuration;
    m_watchedProfile = profile;
    if (m_testedFolder)
        runTest(*m_testedFolder);
}

QList<QPair<QString, QString>> FolderTestView::shownFields() const
{
    QList<QPair<QString, QString>> out;
    // A QGridLayout's rowCount() doesn't shrink when items are removed, so rows left from a longer
    // earlier result can be empty and are skipped. The casts rely on refresh placing a QLabel in
    // both columns.
    for (int row = 0; row < m_fields->rowCount(); ++row) {
        auto *label = m_fields->itemAtPosition(row, 0);
        auto *value = m_fields->itemAtPosition(row, 1);
        if (label && value)
            out.append(
                {static_cast<QLabel *>(label->widget())->text(), static_cast<QLabel *>(value->widget())->text()});
    }
    return out;
}

void FolderTestView::refresh()
{
    if (m_testedFolder) {
        const QString text = tr("Tested: %1").arg(lastComponent(*m_testedFolder));
        // Two lines' worth at the label's width, elided in the middle beyond that.
        const int width = std::max(120, m_status->width()) * 2 - 20;
        // A label 300 pixels wide allows 580 pixels of text. One narrower than 120, as before the
        // first layout, counts as 120 and allows 220. The full text stays available as the
        // accessible name.
        m_status->setText(m_status->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
        m_status->setAccessibleName(text);
        m_status->setToolTip(QDir::cleanPath(m_testedFolder->toLocalFile()));
    } else {
        m_status->setText(m_prompt);
        m_status->setToolTip({});
    }
    m_spinner->setVisible(m_isTesting);
    // Depends on the stored result and not on m_isTesting, so during a repeated test the earlier
    // result stays visible until the new one replaces it.
    m_resultFade->setShown(m_result.has_value());
    // Taking an item out of the layout leaves its widget alive under m_fieldsBox, so both are
    // deleted before new rows are added.
    while (QLayoutItem *item = m_fields->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m_result)
        return;
    SettingsForm::setStatus(m_headline, m_result->headline,
                            m_result->isParsed ? StatusLabel::Kind::ok : StatusLabel::Kind::warning);
    int row = 0;
    // Collects headline, fields and detail into one accessible name for the block, in the order
    // they appear on screen.
    QStringList spoken{m_result->headline};
    for (const FolderTest::Field &field : m_result->fields) {
        auto *label = SettingsForm::caption(field.label, m_fieldsBox);
        label->setWordWrap(false);
        auto *value = new QLabel(field.value, m_fieldsBox);
        // Field values come from folder names, so characters such as "<" must appear as typed and
        // not be read as rich text.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_fields->addWidget(label, row, 0);
        m_fields->addWidget(value, row, 1);
        spoken.append(field.label + QStringLiteral(": ") + field.value);
        ++row;
    }
    m_fieldsBox->setVisible(!m_result->fields.isEmpty());
    SettingsForm::setCaptionText(m_detail, m_result->detail.value_or(QString()));
    if (m_result->detail)
        spoken.append(*m_result->detail);
    m_resultBlock->setAccessibleName(spoken.join(QStringLiteral(". ")));
}

void FolderTestView::setDropTargeted(bool targeted)
{
    // Skips the layout change and repaint when nothing has changed.
    if (m_isDropTargeted == targeted)
        return;
    m_isDropTargeted = targeted;
    // The margin of 6 makes room for the outline that paintEvent draws, so it doesn't run through
    // the contents.
    const int inset = targeted ? 6 : 0;
    layout()->setContentsMargins(inset, inset, inset, inset);
    update();
}

void FolderTestView::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepts any URLs here; whether one of them is a local file is decided in handleDrop once
    // they are dropped.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        setDropTargeted(true);
    }
}

void FolderTestView::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTargeted(false);
}

void FolderTestView::dropEvent(QDropEvent *event)
{
    setDropTargeted(false);
    if (handleDrop(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FolderTestView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_isDropTargeted)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // Pulled in by 1, half the pen's width of 2, so the stroke isn't clipped at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

} // namespace quillane
