/*
 * Lets the user enter a firm name, an author name and a paper size, writing each change straight
 * to AppSettings, so there is no save step. The constructor stacks an entry form and a summary,
 * puts the paper size buttons below them and connects the signals. Data runs in a circle: an edit
 * or click calls a setter, the settings' change signals call refresh, and refresh copies the
 * stored values back into the widgets. Which form is in front is decided apart from that:
 * chooseMode asks the view at construction and when its editing flag changes.
 */
#include "app/onboarding/OnboardingDetailsPage.h"

#include "app/onboarding/OnboardingView.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/FieldChrome.h"
#include "app/widgets/StatusLabel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillane {

namespace {

// The text colour comes from the palette's highlight, so it follows the theme instead of a fixed
// colour.
QPushButton *linkButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(highlight); border: none; padding: 2px; }"));
    return button;
}

// Scales the font the label starts with, so the size is relative: a 10 pt base gives 8.5 pt.
QLabel *footnote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

// A caption over a plain field in the panel's field frame.
QWidget *detailsField(const QString &caption, const QString &placeholder, const QString &hint, QLineEdit *&field,
                      QWidget *parent)
{
    // The return value is the whole block to lay out, caption included; the line edit itself comes
    // back through field, for the caller to connect and fill.
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *label = new QLabel(caption, box);
    QFont font = label->font();
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(label);
    field = new QLineEdit;
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    // The caption is a separate label with no buddy set, so the field carries its own name for
    // screen readers.
    field->setAccessibleName(caption);
    field->setAccessibleDescription(hint);
    field->setTextMargins(12, 10, 12, 10);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    auto *chrome = new FieldChrome(field, 8, box);
    column->addWidget(chrome);
    return box;
}

} // namespace

OnboardingDetailsPage::OnboardingDetailsPage(OnboardingView &view, QWidget *parent) : QWidget(parent), m_view(&view)
{
    AppSettings &settings = view.settings();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    m_modes = new QStackedWidget(this);
    m_entry = new QWidget(m_modes);
    auto *entry = new QVBoxLayout(m_entry);
    entry->setContentsMargins(20, 0, 20, 0);
    entry->setSpacing(16);
    entry->addWidget(detailsField(tr("Firm Name"), tr("e.g. Smith & Associates"),
                                  tr("Enter your firm or practice name"), m_firm, m_entry));
    entry->addWidget(detailsField(tr("Your Name"), tr("e.g. Jane Smith"),
                                  tr("Enter your name as it should appear on file notes"), m_author, m_entry));
    m_done = linkButton(tr("Done"), m_entry);
    entry->addWidget(m_done, 0, Qt::AlignHCenter);
    m_modes->addWidget(m_entry);

    m_summary = new QWidget(m_modes);
    auto *summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(12);
    auto *status = new StatusLabel(tr("Your details are already set up"), StatusLabel::Kind::ok, m_summary);
    QFont medium = status->font();
    medium.setWeight(QFont::Medium);
    status->setFont(medium);
    summary->addWidget(status, 0, Qt::AlignHCenter);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    auto *firmCaption = new QLabel(tr("Firm"), m_summary);
    auto *authorCaption = new QLabel(tr("Author"), m_summary);
    firmCaption->setForegroundRole(QPalette::PlaceholderText);
    authorCaption->setForegroundRole(QPalette::PlaceholderText);
    m_summaryFirm = new QLabel(m_summary);
    m_summaryAuthor = new QLabel(m_summary);
    // Names are free text, so plain format keeps something like <b> from being read as markup. The
    // 360 px limit matches the width refresh elides to; change both together.
    for (QLabel *value : {m_summaryFirm, m_summaryAuthor}) {
        value->setFont(medium);
        value->setTextFormat(Qt::PlainText);
        value->setMaximumWidth(360);
    }
    grid->addWidget(firmCaption, 0, 0);
    grid->addWidget(m_summaryFirm, 0, 1);
    grid->addWidget(authorCaption, 1, 0);
    grid->addWidget(m_summaryAuthor, 1, 1);
    auto *gridHolder = new QHBoxLayout;
    gridHolder->addStretch(1);
    gridHolder->addLayout(grid);
    gridHolder->addStretch(1);
    summary->addLayout(gridHolder);
    m_edit = linkButton(tr("Edit Details"), m_summary);
    summary->addWidget(m_edit, 0, Qt::AlignHCenter);
    m_modes->addWidget(m_summary);
    column->addWidget(m_modes);

    auto *paper = new QVBoxLayout;
    paper->setSpacing(6);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    segments->addStretch(1);
    // A button group is exclusive by default: checking one size unchecks the other, and clicking
    // the checked one leaves it checked.
    auto *group = new QButtonGroup(this);
    m_letter = new QPushButton(tr("US Letter"), this);
    m_a4 = new QPushButton(tr("A4"), this);
    for (QPushButton *segment : {m_letter, m_a4}) {
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setAccessibleDescription(tr("Paper size for PDF notes"));
        group->addButton(segment);
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    paper->addLayout(segments);
    paper->addWidget(footnote(tr("Paper size for PDF notes"), this));
    column->addLayout(paper);
    column->addWidget(footnote(tr("You can change these later in Settings › Document."), this));

    // textEdited fires for the user's typing but not for setText, so the text refresh puts into a
    // field isn't written back to the settings as a new edit.
    connect(m_firm, &QLineEdit::textEdited, &settings, &AppSettings::setFirmName);
    connect(m_author, &QLineEdit::textEdited, &settings, &AppSettings::setAuthorName);
    // Done has nothing to store, since the names were saved while typing; it just ends the editing
    // state, and the view's signal then brings chooseMode into play. With the view as context, the
    // connection goes when the view is destroyed, and the captured reference with it.
    connect(m_done, &QPushButton::clicked, &view, [&view] { view.setEditingDetails(false); });
    connect(m_edit, &QPushButton::clicked, &view, [&view] { view.setEditingDetails(true); });
    connect(m_letter, &QPushButton::clicked, &settings,
            [&settings] { settings.setPageSize(LayoutConstants::PageSize::usLetter); });
    connect(m_a4, &QPushButton::clicked, &settings,
            [&settings] { settings.setPageSize(LayoutConstants::PageSize::a4); });
    // The braced list needs a single element type, so a signal added here must have the same
    // signature as the others.
    for (auto signal : {&AppSettings::firmNameChanged, &AppSettings::authorNameChanged, &AppSettings::pageSizeChanged})
        connect(&settings, signal, this, &OnboardingDetailsPage::refresh);
    connect(&view, &OnboardingView::isEditingDetailsChanged, this, [this] {
        chooseMode();
        refresh();
    });
    chooseMode();
    refresh();
}

void OnboardingDetailsPage::chooseMode()
{
    // Decided when the page is built and when the user asks for the other form, never from what is
    // being typed: a form that turned into the summary under the user's fingers swallowed the keys.
    if (!m_view)
        return;
    const bool summary = m_view->showsDetailsSummary();
    m_modes->setCurrentWidget(summary ? m_summary : m_entry);
    // The guide gives the page the keyboard on arrival: the form takes it in its first field.
    setFocusProxy(summary ? nullptr : m_firm);
}

// Tells which form is really in front, as chooseMode last left it, not what the view would answer
// now. The two can differ once both names have been typed in.
bool OnboardingDetailsPage::showsSummary() const
{
    return m_modes->currentWidget() == m_summary;
}

// Copies the stored values into both forms, the hidden one too, so switching forms never shows old
// names. It leaves the choice of form alone, because it also runs in answer to typing.
void OnboardingDetailsPage::refresh()
{
    if (!m_view)
        return;
    const AppSettings &settings = m_view->settings();
    // A field being typed in keeps its caret: only a differing text is put back.
    if (m_firm->text() != settings.firmName())
        m_firm->setText(settings.firmName());
    if (m_author->text() != settings.authorName())
        m_author->setText(settings.authorName());
    m_done->setVisible(m_view->isEditingDetails());
    const QFontMetrics metrics(m_summaryFirm->font());
    // The summary labels share one font, so one set of metrics measures both names. A name wider
    // than 360 px ends in an ellipsis, and the tooltip keeps the full text.
    m_summaryFirm->setText(metrics.elidedText(settings.firmName(), Qt::ElideRight, 360));
    m_summaryAuthor->setText(metrics.elidedText(settings.authorName(), Qt::ElideRight, 360));
    m_summaryFirm->setToolTip(settings.firmName());
    m_summaryAuthor->setToolTip(settings.authorName());
    // The exclusive group ignores unchecking its checked button. Going from US Letter to A4, the
    // first call therefore changes nothing, and the second checks A4, which unchecks US Letter.
    m_letter->setChecked(settings.pageSize() == LayoutConstants::PageSize::usLetter);
    m_a4->setChecked(settings.pageSize() == LayoutConstants::PageSize::a4);
}

} // namespace quillane
