/*
 * Builds a page with two alternative bodies, one showing the chosen folder and one picturing where
 * it might lie, and keeps one of them visible. The constructor creates the widgets of both once
 * and wires the signals; refresh() then fills in every text that depends on the industry profile
 * or the path. Clicking a button only asks the view to choose a folder. The page changes
 * afterwards when the view or the settings report a change, so what it shows follows their state
 * and not the click.
 */
#include "app/onboarding/OnboardingFolderAccessPage.h"

#include "app/onboarding/OnboardingBox.h"
#include "app/onboarding/OnboardingSymbol.h"
#include "app/onboarding/OnboardingView.h"
#include "app/settings/AppSettings.h"
#include "app/settings/FolderTerm.h"
#include "app/widgets/MiddleElidedLabel.h"
#include "app/widgets/StatusLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillane {

namespace {

// The pixmap is rendered for the parent's pixel ratio, while the fixed size is in logical pixels,
// so a 14 px symbol stays 14 px wide in the layout on a scaled screen. The ratio is read once,
// when the label is built.
QLabel *symbolLabel(const QString &name, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(OnboardingSymbol::pixmap(name, size, color, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

OnboardingFolderAccessPage::OnboardingFolderAccessPage(OnboardingView &view, QWidget *parent)
    : QWidget(parent), m_view(&view)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    m_intro = new QLabel(this);
    m_intro->setWordWrap(true);
    m_intro->setAlignment(Qt::AlignHCenter);
    m_intro->setForegroundRole(QPalette::PlaceholderText);
    m_intro->setTextFormat(Qt::PlainText);
    column->addWidget(m_intro);

    m_setMode = new QWidget(this);
    auto *set = new QVBoxLayout(m_setMode);
    set->setContentsMargins(0, 0, 0, 0);
    set->setSpacing(12);
    // Starts without text because the wording depends on the profile's folder term; refresh() sets
    // it.
    m_status = new StatusLabel(QString(), StatusLabel::Kind::ok, m_setMode);
    // Kept in a local because the folder name in the illustration below uses the same font.
    QFont medium = m_status->font();
    medium.setWeight(QFont::Medium);
    m_status->setFont(medium);
    set->addWidget(m_status, 0, Qt::AlignHCenter);
    auto *pathBox = new OnboardingBox(6, m_setMode);
    pathBox->setFill({QPalette::WindowText, 0.04});
    auto *pathLayout = new QHBoxLayout(pathBox);
    pathLayout->setContentsMargins(12, 6, 12, 6);
    auto *path = new MiddleElidedLabel(pathBox);
    QFont small = path->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    path->setFont(small);
    path->setForegroundRole(QPalette::PlaceholderText);
    path->setTextFormat(Qt::PlainText);
    pathLayout->addWidget(path);
    m_path = path;
    set->addWidget(pathBox);
    m_change = new QPushButton(tr("Change Folder…"), m_setMode);
    m_change->setFlat(true);
    m_change->setStyleSheet(QStringLiteral("QPushButton { color: palette(highlight); border: none; padding: 2px; }"));
    set->addWidget(m_change, 0, Qt::AlignHCenter);
    column->addWidget(m_setMode);

    m_unsetMode = new QWidget(this);
    auto *unset = new QVBoxLayout(m_unsetMode);
    unset->setContentsMargins(0, 0, 0, 0);
    unset->setSpacing(24);
    auto *illustration = new OnboardingBox(12, m_unsetMode);
    m_illustration = illustration;
    illustration->setFill({QPalette::Base, 1.0});
    illustration->setBorder({QPalette::WindowText, 0.25, 1.0});
    auto *rows = new QVBoxLayout(illustration);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(4);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QColor accent = palette().color(QPalette::Highlight);
    // A literal colour, unlike the two above, which come from the palette as it is when the page
    // is built.
    const QColor blue(0x00, 0x7a, 0xff);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    first->setContentsMargins(0, 2, 0, 2);
    first->addWidget(symbolLabel(QStringLiteral("chevron"), 9, secondary, illustration));
    first->addWidget(symbolLabel(QStringLiteral("folder"), 14, blue, illustration));
    first->addWidget(new QLabel(tr("Dropbox"), illustration));
    first->addStretch(1);
    rows->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    // Lines the second row up under the first: 9 is the chevron's width and 6 the row spacing, so
    // the parent folder's symbol starts at 15 px. The further 16 px are the indent, which puts the
    // child folder's symbol at 31 px.
    second->setContentsMargins(16 + 9 + 6, 2, 0, 2);
    second->addWidget(symbolLabel(QStringLiteral("folder-new"), 14, accent, illustration));
    m_illustrationTerm = new QLabel(illustration);
    m_illustrationTerm->setFont(medium);
    second->addWidget(m_illustrationTerm);
    auto *tag = new QLabel(tr("← choose this"), illustration);
    QFont tagFont = tag->font();
    tagFont.setPointSizeF(tagFont.pointSizeF() * 0.8);
    tagFont.setWeight(QFont::Medium);
    tag->setFont(tagFont);
    // The tag's background is the accent at 12 % opacity. It is passed to the style sheet as
    // separate numbers because palette(highlight) can't carry an alpha of its own.
    QColor tagFill = accent;
    tagFill.setAlphaF(0.12f);
    tag->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: 8px; padding: 3px 8px; }")
            .arg(accent.name())
            .arg(tagFill.red())
            .arg(tagFill.green())
            .arg(tagFill.blue())
            .arg(tagFill.alphaF()));
    second->addWidget(tag);
    second->addStretch(1);
    rows->addLayout(second);
    for (QWidget *child : illustration->findChildren<QWidget *>())
        child->setAccessibleName(QString());
    unset->addWidget(illustration, 0, Qt::AlignHCenter);
    m_choose = new QPushButton(m_unsetMode);
    // Drawn in the highlighted-text colour to match the button's label, since the style sheet
    // below fills the button with the highlight colour.
    m_choose->setIcon(QIcon(OnboardingSymbol::pixmap(QStringLiteral("folder-new"), 16,
                                                     palette().color(QPalette::HighlightedText), devicePixelRatioF())));
    m_choose->setAccessibleDescription(tr("Opens a folder picker"));
    m_choose->setProperty("prominent", true);
    // Inside a QDialog a push button is auto-default, so Enter could press it; switching that off
    // keeps the picker from opening that way.
    m_choose->setAutoDefault(false);
    m_choose->setMinimumHeight(34);
    m_choose->setStyleSheet(
        QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text); "
                       "border-radius: 8px; padding: 4px 14px; }"));
    unset->addWidget(m_choose, 0, Qt::AlignHCenter);
    column->addWidget(m_unsetMode);

    auto *note = new QLabel(tr("You can skip this and choose it later in Settings › Filing."), this);
    QFont noteFont = note->font();
    noteFont.setPointSizeF(noteFont.pointSizeF() * 0.85);
    note->setFont(noteFont);
    note->setForegroundRole(QPalette::PlaceholderText);
    note->setAlignment(Qt::AlignHCenter);
    column->addWidget(note);

    // Both buttons run the same handler, as only one of them is on show at a time. The window is
    // looked up at the click, so the view gets the top-level window the page is in by then.
    for (QPushButton *button : {m_choose, m_change})
        connect(button, &QPushButton::clicked, this, [this] {
            if (m_view)
                m_view->chooseMattersFolder(window());
        });
    // Connected before the granted state is re-read below, so a change found there already reaches
    // refresh(). The profile signal matters as well, because the folder term in nearly all the
    // texts comes from the profile.
    connect(&view, &OnboardingView::mattersFolderGrantedChanged, this, &OnboardingFolderAccessPage::refresh);
    AppSettings &settings = view.settings();
    connect(&settings, &AppSettings::grantedMattersFolderPathChanged, this, &OnboardingFolderAccessPage::refresh);
    connect(&settings, &AppSettings::industryProfileChanged, this, &OnboardingFolderAccessPage::refresh);
    // Each showing starts from the stored path: a folder chosen in the settings shows as set.
    view.refreshMattersFolderGranted();
    // Needed even when the call above reports no change: the texts are still empty and neither
    // body has been shown or hidden yet.
    refresh();
}

bool OnboardingFolderAccessPage::showsFolderSet() const
{
    // Asks for the explicit hidden flag and not isVisible(), which is false as long as a parent is
    // hidden. The answer is therefore right before the page is first shown and while another page
    // is in front.
    return !m_setMode->isHidden();
}

void OnboardingFolderAccessPage::refresh()
{
    // The page holds the view through a QPointer, which turns null if the view is destroyed first.
    if (!m_view)
        return;
    const AppSettings &settings = m_view->settings();
    const auto pattern = settings.industryProfile().parsingPattern.patternType;
    const QString plural = FolderTerm::plural(pattern);
    const QString singular = FolderTerm::singular(pattern);
    m_intro->setText(tr("Choose the folder that holds your %1. Quillane starts the folder picker there and searches it "
                        "when you type a %2 number or name.")
                         .arg(plural, singular));
    const bool set = m_view->mattersFolderGranted();
    // The two bodies are switched from one flag, so they are never both shown or both hidden once
    // refresh() has run.
    m_setMode->setVisible(set);
    m_unsetMode->setVisible(!set);
    m_status->setText(tr("%1 folder set").arg(plural));
    const QString path = settings.grantedMattersFolderPath();
    m_path->setTexts(path, QString());
    // The tooltip and the accessible name hold the whole path, however much of it the label has
    // room to draw.
    m_path->setToolTip(path);
    m_path->setAccessibleName(path);
    // The parent is the rounded box around the path. The granted flag and the path are read
    // separately, so with the flag set and an empty path the status line shows without an empty
    // box under it.
    m_path->parentWidget()->setVisible(!path.isEmpty());
    m_illustrationTerm->setText(plural);
    m_illustration->setAccessibleName(tr("Picture of a %1 folder inside Dropbox").arg(plural.toLower()));
    m_choose->setText(tr("Choose %1 Folder…").arg(plural));
    m_choose->setAccessibleName(tr("Choose %1 folder").arg(plural));
}

} // namespace quillane
