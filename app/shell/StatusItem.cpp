/*
 * Keeps the application reachable on the desktop through a tray icon, a small launcher window, or
 * both. The two share one menu, owned by neither, so an action behaves the same from either place.
 * The tray icon is made once, at construction, if a tray is available; the window is made when
 * first wanted and afterwards only shown or hidden. An available update changes the icon, tooltip
 * and accessible name on whichever of them exist.
 */
#include "app/shell/StatusItem.h"

#include "app/shell/StatusMenu.h"
#include "app/widgets/MenuButtonArrow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace quillane {

namespace {

// The small window: the icon, the name and the menu's first action as a button, and the whole menu
// behind a second button.
class LauncherWindow : public QWidget
{
public:
    LauncherWindow(StatusMenu &menu, const QIcon &icon)
    {
        setWindowTitle(QStringLiteral("Quillane"));
        setWindowIcon(icon);
        setAccessibleName(QStringLiteral("Quillane"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(10);
        auto *label = new QLabel(this);
        label->setPixmap(icon.pixmap(32, 32));
        label->setAccessibleName(QStringLiteral("Quillane"));
        row->addWidget(label);
        auto *newNote = new QPushButton(StatusItem::tr("New File Note", "Tray menu item"), this);
        // The click triggers the menu's own action, so the button does nothing while that action
        // is disabled.
        connect(newNote, &QPushButton::clicked, menu.newFileNoteAction(), &QAction::trigger);
        row->addWidget(newNote);
        auto *more = new QToolButton(this);
        more->setText(StatusItem::tr("Menu", "Launcher window menu button"));
        more->setAccessibleName(StatusItem::tr("Quillane menu", "Launcher window menu button"));
        // The button has no action of its own, so a press opens the menu at once.
        more->setPopupMode(QToolButton::InstantPopup);
        MenuButtonArrow::giveColumn(more);
        more->setMenu(menu.menu());
        row->addWidget(more);
        // Comes last, because the size hint covers only what the layout already holds.
        setFixedSize(sizeHint());
    }
};

} // namespace

StatusItem::StatusItem(StatusMenu &menu, bool trayAvailable, QObject *parent)
    : QObject(parent), m_menu(menu), m_trayAvailable(trayAvailable), m_icon(applicationIcon())
{
    if (m_trayAvailable) {
        m_tray = std::make_unique<QSystemTrayIcon>(m_icon);
        m_tray->setContextMenu(m_menu.menu());
        m_tray->setToolTip(toolTip());
        // A left click opens the same menu: the tray icon has nothing else to do.
        connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Other reasons are left alone; the context click already opens the menu through
            // setContextMenu.
            if (reason == QSystemTrayIcon::Trigger)
                m_menu.menu()->popup(QCursor::pos());
        });
        m_tray->show();
    }
    updateWindowVisibility();
}

StatusItem::~StatusItem()
{
    // The window has no parent to delete it. The pointer is null if no window was ever wanted, and
    // deleting null does nothing.
    delete m_window.data();
}

bool StatusItem::systemTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QIcon StatusItem::applicationIcon()
{
    return QIcon::fromTheme(QStringLiteral("com.quillane.Quillane"),
                            QIcon(QStringLiteral(":/quillane/icons/com.quillane.Quillane.svg")));
}

QIcon StatusItem::badgedIcon(const QIcon &icon)
{
    QIcon badged;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = icon.pixmap(size, size);
        // A painter can't draw on a null pixmap, so a size the icon can't supply is left out.
        if (pixmap.isNull())
            continue;
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xff, 0x3b, 0x30));
        // The dot scales with the icon and sits in its top right corner: at 32 pixels it is 14
        // wide and starts at x = 18, at 16 it is 7 wide and starts at x = 9.
        const qreal dot = size * 7.0 / 16.0;
        painter.drawEllipse(QRectF(size - dot, 0, dot, dot));
        painter.end();
        badged.addPixmap(pixmap);
    }
    return badged;
}

QString StatusItem::toolTip() const
{
    return m_updateAvailable ? tr("Quillane — Update available") : tr("Quillane — Create file notes");
}

QString StatusItem::accessibleName() const
{
    // The badge is only visible, so the name says the same for a screen reader.
    return m_updateAvailable ? tr("Quillane, 1 update available") : QStringLiteral("Quillane");
}

void StatusItem::setUpdateAvailable(bool available)
{
    m_updateAvailable = available;
    // The badge is drawn on a copy of the plain icon, so repeated calls don't stack dots and false
    // brings the plain icon back.
    const QIcon icon = available ? badgedIcon(m_icon) : m_icon;
    if (m_tray) {
        m_tray->setIcon(icon);
        m_tray->setToolTip(toolTip());
    }
    if (m_window) {
        m_window->setWindowIcon(icon);
        m_window->setToolTip(toolTip());
        m_window->setAccessibleName(accessibleName());
    }
}

void StatusItem::setShowsInTaskbar(bool show)
{
    m_showsInTaskbar = show;
    updateWindowVisibility();
}

void StatusItem::ensureWindow()
{
    if (!m_window)
        m_window = new LauncherWindow(m_menu, m_icon);
}

void StatusItem::updateWindowVisibility()
{
    // Without a tray the window is the only way to the menu, so it stays up even when the setting
    // is off. With a tray, the setting alone decides.
    const bool wanted = !m_trayAvailable || m_showsInTaskbar;
    if (wanted) {
        ensureWindow();
        m_window->show();
    } else if (m_window) {
        m_window->hide();
    }
}

} // namespace quillane
