/*
 * Offers to add New File Note to the file manager's right-click menu and reports whether the
 * current folder can be used. The constructor builds a drawn menu and two status cards, connects
 * the view's signals, fills the cards through refresh and then asks the view to update its state.
 * The page keeps no copy of that state: the button calls the view, and refresh rereads it when a
 * signal arrives. The menu picture stands there while the actions are off and folds away when they
 * are turned on. Destroying the page stops the view's check timer.
 */
#include "app/onboarding/OnboardingFinderExtensionPage.h"

#include "app/onboarding/OnboardingBox.h"
#include "app/onboarding/OnboardingSymbol.h"
#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/SpringCurve.h"
#include "app/widgets/ShortcutText.h"
#include "app/widgets/StatusLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quillane {

namespace {

QLabel *wrapped(const QString &text, QWidget *parent, bool secondary)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Builds a card with a fixed heading and hands back its status and description labels, both empty
// until refresh fills them. The texts take the stretch, so a widget added later to the card's
// layout, as the Turn On button is, lands at the right edge.
OnboardingBox *card(const QString &title, StatusLabel *&status, QLabel *&description, QWidget *parent)
{
    auto *box = new OnboardingBox(12, parent);
    box->setFill({QPalette::WindowText, 0.04});
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel *heading = wrapped(title, box, false);
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    texts->addWidget(heading);
    status = new StatusLabel(QString(), StatusLabel::Kind::neutral, box);
    texts->addWidget(status);
    description = wrapped(QString(), box, true);
    texts->addWidget(description);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    return box;
}

// One row of the right-click menu picture.
QWidget *menuRow(const QString &symbol, const QString &title, const QString &shortcut, bool highlighted,
                 QWidget *parent)
{
    auto *row = new OnboardingBox(6, parent);
    if (highlighted)
        row->setFill({QPalette::Highlight, 1.0});
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    // The icon is painted once in this colour at the parent's pixel ratio, so unlike the labels it
    // doesn't follow a later palette change.
    const QColor ink = highlighted ? QColor(Qt::white) : parent->palette().color(QPalette::WindowText);
    auto *slot = new QLabel(row);
    // The column keeps its 16 px without an icon too, so the titles of the rows line up.
    slot->setFixedWidth(16);
    if (!symbol.isEmpty())
        slot->setPixmap(OnboardingSymbol::pixmap(symbol, 14, ink, parent->devicePixelRatioF()));
    layout->addWidget(slot);
    auto *name = new QLabel(title, row);
    if (highlighted)
        name->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    layout->addWidget(name);
    layout->addStretch(1);
    if (!shortcut.isEmpty()) {
        auto *keys = new QLabel(shortcut, row);
        keys->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(keys);
    }
    return row;
}

} // namespace

OnboardingFinderExtensionPage::OnboardingFinderExtensionPage(OnboardingView &view, QWidget *parent)
    : QWidget(parent), m_view(&view)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *picture = new OnboardingBox(8, this);
    m_picture = picture;
    picture->setFill({QPalette::Base, 1.0});
    picture->setBorder({QPalette::WindowText, 0.25, 1.0});
    picture->setFixedWidth(200);
    auto *shadow = new QGraphicsDropShadowEffect(picture);
    // The alpha is 0.15 of 255, cut from 38.25 to 38.
    shadow->setColor(QColor(0, 0, 0, int(0.15 * 255)));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 6);
    picture->setGraphicsEffect(shadow);
    auto *rows = new QVBoxLayout(picture);
    rows->setContentsMargins(4, 8, 4, 8);
    rows->setSpacing(0);
    rows->addWidget(
        menuRow({}, tr("Open"), ShortcutText::displayString(QStringLiteral("o"), Qt::ControlModifier), false, picture));
    rows->addWidget(menuRow({}, tr("Properties"), ShortcutText::displayString(QStringLiteral("i"), Qt::ControlModifier),
                            false, picture));
    auto *divider = new QFrame(picture);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    rows->addSpacing(4);
    rows->addWidget(divider);
    rows->addSpacing(4);
    rows->addWidget(menuRow(QStringLiteral("document"), tr("New File Note"), {}, true, picture));
    for (QWidget *child : picture->findChildren<QWidget *>())
        child->setAccessibleName(QString());
    picture->setAccessibleName(tr("Picture of the file manager's right-click menu with New File Note"));
    column->addWidget(picture, 0, Qt::AlignHCenter);

    m_actionsCard = card(tr("File manager actions"), m_actionsStatus, m_actionsDescription, this);
    m_turnOn = new QPushButton(tr("Turn On…"), m_actionsCard);
    m_turnOn->setAccessibleName(tr("Turn on file manager actions"));
    m_turnOn->setAccessibleDescription(tr("Adds New File Note to the right-click menu of your file manager"));
    m_turnOn->setAutoDefault(false);
    m_turnOn->setProperty("prominent", true);
    m_actionsCard->layout()->addWidget(m_turnOn);
    column->addWidget(m_actionsCard);
    m_folderCard = card(tr("Current file manager folder"), m_folderStatus, m_folderDescription, this);
    column->addWidget(m_folderCard);

    auto *footnote = wrapped(tr("You can skip both and set them up later in Settings › Filing."), this, true);
    QFont small = footnote->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    footnote->setFont(small);
    footnote->setAlignment(Qt::AlignHCenter);
    column->addWidget(footnote);

    // The click changes nothing on the page itself; the card turns to On when the view reports the
    // new state.
    connect(m_turnOn, &QPushButton::clicked, &view, &OnboardingView::turnOnFileManagerActions);
    // Turning the actions on or off is the one change that moves the picture, so it alone asks for
    // animation.
    connect(&view, &OnboardingView::finderExtensionEnabledChanged, this, [this] { refresh(true); });
    connect(&view, &OnboardingView::folderSourceChanged, this, [this] { refresh(false); });
    connect(&view, &OnboardingView::increasedContrastChanged, this, [this] { refresh(false); });
    refresh(false);
    // Comes last so that a change signal sent during this call already finds the page connected
    // and its widgets built.
    view.refreshFinderState();
}

OnboardingFinderExtensionPage::~OnboardingFinderExtensionPage()
{
    // Leaving the page ends its poll.
    if (m_view)
        m_view->stopExtensionCheckTimer();
}

// Asks for the picture's own hidden flag instead of isVisible, which would be false whenever the
// page itself isn't on screen, for instance during construction.
bool OnboardingFinderExtensionPage::showsMenuPicture() const
{
    return !m_picture->isHidden();
}

// Rewrites both cards from the view on each call, then moves the picture only if its state has to
// change. With animated false, or with reduced motion, the picture jumps straight to its final
// state.
void OnboardingFinderExtensionPage::refresh(bool animated)
{
    if (!m_view)
        return;
    const bool on = m_view->finderExtensionEnabled();
    m_actionsStatus->setText(on ? tr("On") : tr("Off"));
    m_actionsStatus->setKind(on ? StatusLabel::Kind::ok : StatusLabel::Kind::neutral);
    m_actionsDescription->setText(on ? tr("Right-click a folder in the file manager and choose New File Note.")
                                     : tr("Adds New File Note to the file manager's right-click menu."));
    m_turnOn->setVisible(!on);

    // There is no default branch, so a new FolderSource value needs its own case, or the card
    // keeps its previous texts. An unavailable folder is shown as neutral, not as an error,
    // because the shortcut and tray menu have another folder to fall back on.
    switch (m_view->folderSource()) {
    case OnboardingView::FolderSource::granted:
        m_folderStatus->setText(tr("Allowed"));
        m_folderStatus->setKind(StatusLabel::Kind::ok);
        m_folderDescription->setText(
            tr("The keyboard shortcut and tray menu file into the folder open in the file manager."));
        break;
    case OnboardingView::FolderSource::unavailable:
        m_folderStatus->setText(tr("Not available with this file manager"));
        m_folderStatus->setKind(StatusLabel::Kind::neutral);
        m_folderDescription->setText(
            tr("Lets the keyboard shortcut and tray menu file into the folder open in the file manager. This file "
               "manager doesn't share its folder; they use the folder New File Note last started from."));
        break;
    case OnboardingView::FolderSource::checking:
        m_folderStatus->setText(tr("Checking…"));
        m_folderStatus->setKind(StatusLabel::Kind::neutral);
        m_folderDescription->setText(
            tr("Lets the keyboard shortcut and tray menu file into the folder open in the file manager."));
        break;
    }
    for (OnboardingBox *box : {m_actionsCard, m_folderCard})
        box->setContrastBorder(m_view->increasedContrast());
    // Gives each card one spoken name made of its direct child labels, joined by a full stop and a
    // space. It has to follow the text changes above, or the name would describe the previous
    // state. The Turn On button isn't a label, so it stays out.
    for (OnboardingBox *box : {m_actionsCard, m_folderCard}) {
        const auto texts = box->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        QStringList parts;
        for (QLabel *label : texts)
            parts << label->text();
        box->setAccessibleName(parts.join(QStringLiteral(". ")));
    }

    // The picture shows what turning the actions on would add, so it is wanted while they are off.
    // If it already matches, a folder or contrast change ends here without touching it.
    const bool wantPicture = !on;
    if (wantPicture == showsMenuPicture())
        return;
    // A fold still running would go on setting the maximum height after the code below has set it.
    // A folder change in the middle of a fold thus stops it and hides the picture at once.
    if (m_animation)
        m_animation->stop();
    if (!animated || m_view->reduceMotion()) {
        // Lifts the height limit that a stopped animation may have left behind, which would
        // otherwise clip the picture the next time it is shown.
        m_picture->setMaximumHeight(QWIDGETSIZE_MAX);
        m_picture->setVisible(wantPicture);
        return;
    }
    // The picture folds away (or opens) on a spring.
    const int full = m_picture->sizeHint().height();
    // Opening needs the picture visible from the start for its growth to be seen; when folding it
    // is visible already.
    m_picture->setVisible(true);
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(wantPicture ? 0.0 : 1.0);
    animation->setEndValue(wantPicture ? 1.0 : 0.0);
    animation->setDuration(SpringCurve::durationMs(SpringCurve::Kind::setupCard));
    animation->setEasingCurve(SpringCurve::curve(SpringCurve::Kind::setupCard));
    connect(animation, &QVariantAnimation::valueChanged, this, [this, full](const QVariant &value) {
        // The limit is a share of the full height: with full at 120, a value of 0.5 allows 60 px.
        // A curve that swings past its end can go below 0 while folding, hence the floor.
        m_picture->setMaximumHeight(qMax(0, int(full * value.toDouble())));
    });
    // Hiding waits for the end so that the fold can be seen. The limit is lifted as well, leaving
    // the layout free to size the picture again.
    connect(animation, &QVariantAnimation::finished, this, [this, wantPicture] {
        m_picture->setMaximumHeight(QWIDGETSIZE_MAX);
        m_picture->setVisible(wantPicture);
    });
    m_animation = animation;
    // The animation deletes itself when it ends and also when a later refresh stops it, so nothing
    // else has to free it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace quillane
