/*
 * Builds the guide's closing page and keeps it in step with the view and the settings. Clicks go
 * to the view, which does the work and signals back; refresh() then copies the login state into
 * the switch and the approval row. The how-to rows are thrown away and built anew when the
 * shortcut settings or the contrast change, since their number and text depend on both. The
 * constructor creates the widgets first, then connects, then fills them, because the two update
 * methods use the widgets without testing them.
 */
#include "app/onboarding/OnboardingReadyPage.h"

#include "app/onboarding/OnboardingBox.h"
#include "app/onboarding/OnboardingSymbol.h"
#include "app/onboarding/OnboardingView.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/StatusLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillane {

namespace {

// An on/off switch drawn as a track with a knob.
class Switch final : public QAbstractButton
{
public:
    // Being checkable, the button flips its own state on a click and passes the new state with the
    // clicked signal.
    explicit Switch(QWidget *parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setFixedSize(40, 24);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor track = isChecked() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11, 11);
        p.fillPath(path, track);
        if (hasFocus())
            p.strokePath(path, QPen(palette().color(QPalette::Highlight).darker(130), 2));
        // The knob is 18 wide and keeps 3 pixels from either end: off it spans 3 to 21, on it
        // starts at 40 - 21 = 19 and ends at 37.
        const double x = isChecked() ? width() - 21.0 : 3.0;
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(x, 3, 18, 18));
    }
};

// Puts a symbol in the full colour on a rounded tile of the same colour at `fillOpacity`. If the
// symbol has no icon the pixmap is empty and the tile shows just its fill.
QWidget *iconTile(const QString &symbol, const QColor &color, double fillOpacity, QWidget *parent)
{
    auto *tile = new QLabel(parent);
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    QColor fill = color;
    fill.setAlphaF(float(fillOpacity));
    tile->setStyleSheet(QStringLiteral("QLabel { border-radius: 10px; background: rgba(%1,%2,%3,%4); }")
                            .arg(fill.red())
                            .arg(fill.green())
                            .arg(fill.blue())
                            .arg(fill.alphaF()));
    tile->setPixmap(OnboardingSymbol::pixmap(symbol, 18, color, parent->devicePixelRatioF()));
    return tile;
}

// Builds one row: the tile on the left, the title above the subtitle, with the texts taking the
// spare width. The row belongs to `parent` until a layout moves it.
OnboardingBox *howToRow(const QString &symbol, const QColor &color, double fillOpacity, const QString &title,
                        const QString &subtitle, bool contrast, QWidget *parent)
{
    auto *row = new OnboardingBox(14, parent);
    row->setFill({QPalette::WindowText, 0.04});
    row->setContrastBorder(contrast);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 9, 14, 9);
    layout->setSpacing(12);
    layout->addWidget(iconTile(symbol, color, fillOpacity, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *heading = new QLabel(title, row);
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    // Plain text stops a character such as < in the title from being read as markup.
    heading->setTextFormat(Qt::PlainText);
    auto *detail = new QLabel(subtitle, row);
    detail->setForegroundRole(QPalette::PlaceholderText);
    detail->setTextFormat(Qt::PlainText);
    texts->addWidget(heading);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    // Gives the group one spoken text, for example "Click the tray icon. New File Note, recent
    // notes, and Settings".
    row->setAccessibleName(title + QStringLiteral(". ") + subtitle);
    return row;
}

} // namespace

OnboardingReadyPage::OnboardingReadyPage(OnboardingView &view, QWidget *parent) : QWidget(parent), m_view(&view)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_testNote = new QPushButton(tr("Create a Test Note…"), this);
    m_testNote->setIcon(QIcon(OnboardingSymbol::pixmap(
        QStringLiteral("pencil"), 16, palette().color(QPalette::HighlightedText), devicePixelRatioF())));
    m_testNote->setAccessibleDescription(tr("Choose a folder and write a first note there. Closes this guide."));
    // In a dialog an auto-default button answers Return once it has the focus; this one must be
    // pressed on purpose because it ends the guide.
    m_testNote->setAutoDefault(false);
    m_testNote->setProperty("prominent", true);
    m_testNote->setMinimumHeight(34);
    m_testNote->setStyleSheet(
        QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text); "
                       "border-radius: 8px; padding: 4px 14px; }"));
    column->addWidget(m_testNote, 0, Qt::AlignHCenter);

    auto *rows = new QWidget(this);
    // The rows get a layout of their own, so rebuilding them leaves the button above and the login
    // card below in place.
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(20, 0, 20, 0);
    m_rowsLayout->setSpacing(8);
    column->addWidget(rows);

    m_loginCard = new OnboardingBox(14, this);
    m_loginCard->setFill({QPalette::WindowText, 0.04});
    auto *login = new QHBoxLayout(m_loginCard);
    login->setContentsMargins(14, 9, 14, 9);
    login->setSpacing(12);
    const QColor green(0x34, 0xc7, 0x59);
    login->addWidget(iconTile(QStringLiteral("power"), green, 0.15, m_loginCard));
    auto *loginTexts = new QVBoxLayout;
    loginTexts->setSpacing(1);
    auto *loginTitle = new QLabel(tr("Launch at login"), m_loginCard);
    QFont bold = loginTitle->font();
    bold.setWeight(QFont::DemiBold);
    loginTitle->setFont(bold);
    auto *loginDetail = new QLabel(tr("Start Quillane when you log in"), m_loginCard);
    loginDetail->setForegroundRole(QPalette::PlaceholderText);
    loginTexts->addWidget(loginTitle);
    loginTexts->addWidget(loginDetail);
    login->addLayout(loginTexts, 1);
    m_switch = new Switch(m_loginCard);
    m_switch->setAccessibleName(tr("Launch at login"));
    m_switch->setAccessibleDescription(tr("Start Quillane automatically when you log in"));
    login->addWidget(m_switch);
    auto *loginHolder = new QVBoxLayout;
    loginHolder->setContentsMargins(20, 0, 20, 0);
    loginHolder->addWidget(m_loginCard);
    column->addLayout(loginHolder);

    // Linux desktops never ask to approve a login item; the row stays for a service that does.
    m_approval = new QWidget(this);
    auto *approval = new QHBoxLayout(m_approval);
    approval->setContentsMargins(20, 0, 20, 0);
    approval->setSpacing(6);
    approval->addWidget(new StatusLabel(tr("Approve Quillane in your desktop's settings to finish."),
                                        StatusLabel::Kind::warning, m_approval),
                        1);
    column->addWidget(m_approval);

    auto *tip = new QLabel(tr("In the panel, Ctrl+Return saves and Esc cancels. Drafts save as you type, so a crash "
                              "can't lose a note."),
                           this);
    QFont small = tip->font();
    // Scaled from the current font rather than fixed, so the tip follows the desktop's text size:
    // 10 points become 8.5.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    tip->setFont(small);
    tip->setWordWrap(true);
    tip->setAlignment(Qt::AlignHCenter);
    tip->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(tip);

    // The top-level window is passed as the parent of the folder chooser. Choosing a folder ends
    // the guide, so nothing follows the call here.
    connect(m_testNote, &QPushButton::clicked, this, [this] {
        if (m_view)
            m_view->createTestNote(window());
    });
    // Listens to clicked and not toggled: refresh() calls setChecked, which emits toggled, and
    // would otherwise change the login item again.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        if (m_view)
            m_view->launchAtLoginChanged(on);
    });
    AppSettings &settings = view.settings();
    // The three signals share one type, so one loop connects them. Turning the shortcut off
    // removes its row, and a new key or modifier changes its title.
    for (auto signal : {&AppSettings::globalShortcutEnabledChanged, &AppSettings::keyboardShortcutKeyChanged,
                        &AppSettings::keyboardShortcutModifiersChanged})
        connect(&settings, signal, this, &OnboardingReadyPage::rebuildRows);
    connect(&view, &OnboardingView::increasedContrastChanged, this, &OnboardingReadyPage::rebuildRows);
    connect(&view, &OnboardingView::launchAtLoginEnabledChanged, this, &OnboardingReadyPage::refresh);
    connect(&view, &OnboardingView::loginItemNeedsApprovalChanged, this, &OnboardingReadyPage::refresh);
    // Reads the login item's status into the view. It signals only if the stored value changes, so
    // the refresh() below is still needed to set up the switch and hide the approval row in the
    // ordinary case.
    view.refreshLaunchAtLogin();
    rebuildRows();
    refresh();
}

// Replaces the how-to rows as a whole and brings the login card's border up to date. It is also
// the first fill, called from the constructor.
void OnboardingReadyPage::rebuildRows()
{
    if (!m_view)
        return;
    // Deleting a widget also takes it out of its layout, so no layout items need removing. The
    // list must be cleared at once, or the next rebuild would delete the same rows again.
    qDeleteAll(m_rows);
    m_rows.clear();
    m_rowTitles.clear();
    const bool contrast = m_view->increasedContrast();
    auto add = [&](const QString &symbol, const QColor &color, const QString &title, const QString &subtitle) {
        OnboardingBox *row = howToRow(symbol, color, 0.12, title, subtitle, contrast, this);
        // Adding the row moves it from this page to the widget that carries the layout.
        m_rowsLayout->addWidget(row);
        m_rows << row;
        m_rowTitles << title;
    };
    add(QStringLiteral("click"), QColor(0xaf, 0x52, 0xde), tr("Right-click a folder in the file manager"),
        tr("New File Note"));
    // With the global shortcut off there is no title, and the page shows two rows instead of
    // three.
    if (const auto title = m_view->shortcutRowTitle())
        add(QStringLiteral("keyboard"), QColor(0xff, 0x95, 0x00), *title, tr("Change it in Settings › Shortcuts"));
    add(QStringLiteral("tray"), QColor(0x00, 0x7a, 0xff), tr("Click the tray icon"),
        tr("New File Note, recent notes, and Settings"));
    m_loginCard->setContrastBorder(contrast);
}

void OnboardingReadyPage::refresh()
{
    if (!m_view)
        return;
    // Also corrects the switch after a click whose change did not take hold, when the view falls
    // back to the old state.
    m_switch->setChecked(m_view->launchAtLoginEnabled());
    m_approval->setVisible(m_view->loginItemNeedsApproval());
}

QStringList OnboardingReadyPage::howToTitles() const
{
    return m_rowTitles;
}

} // namespace quillane
