/*
 * Shows the settings sidebar beside the pane of the chosen section. SettingsNavigation holds the
 * choice: a click in the list sets its section, its signal runs rebuildPane, and that brings the
 * list into line and replaces the pane with a new one from the factory. Rows stand in the order of
 * the enum values, so a section's value doubles as its row number. setOnScreen passes visibility
 * on to the current pane, and m_onScreen keeps it for panes built later.
 */
#include "app/settings-window/SettingsView.h"

#include "app/settings-window/DocumentSettingsPane.h"
#include "app/settings-window/FilingSettingsPane.h"
#include "app/settings-window/GeneralSettingsPane.h"
#include "app/settings-window/NotePanelSettingsPane.h"
#include "app/settings-window/SettingsNavigation.h"
#include "app/settings-window/SettingsPane.h"
#include "app/settings-window/ShortcutsSettingsPane.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace quillane {

namespace {

// The desktop's icon theme when it has the icon, else the style's nearest standard one.
QIcon sectionIcon(SettingsSection section, const QStyle *style)
{
    const QIcon themed = QIcon::fromTheme(section.symbolName());
    if (!themed.isNull())
        return themed;
    switch (section) {
    case SettingsSection::general:
        return style->standardIcon(QStyle::SP_ComputerIcon);
    case SettingsSection::filing:
        return style->standardIcon(QStyle::SP_DirIcon);
    case SettingsSection::notePanel:
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case SettingsSection::document:
        return style->standardIcon(QStyle::SP_FileIcon);
    case SettingsSection::shortcuts:
        return style->standardIcon(QStyle::SP_DesktopIcon);
    }
    return {};
}

} // namespace

// The panes are created without a parent; rebuildPane gives them one by adding them to the detail
// layout. Only the General pane receives the navigation.
SettingsView::PaneFactory SettingsView::standardPanes()
{
    return [](SettingsSection section, SettingsNavigation &navigation,
              const SettingsServices &services) -> SettingsPane * {
        switch (section) {
        case SettingsSection::general:
            return new GeneralSettingsPane(navigation, services);
        case SettingsSection::filing:
            return new FilingSettingsPane(services);
        case SettingsSection::notePanel:
            return new NotePanelSettingsPane(services);
        case SettingsSection::document:
            return new DocumentSettingsPane(services);
        case SettingsSection::shortcuts:
            return new ShortcutsSettingsPane(services);
        }
        return nullptr;
    };
}

// Keeps a reference to the navigation, which must outlive the view, but its own copy of the
// services.
SettingsView::SettingsView(SettingsNavigation &navigation, SettingsServices services, PaneFactory factory,
                           QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_services(std::move(services)), m_factory(std::move(factory))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_sidebar = new QListWidget(this);
    m_sidebar->setFixedWidth(kSidebarWidth);
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setIconSize(QSize(18, 18));
    m_sidebar->setSpacing(2);
    m_sidebar->setStyleSheet(QStringLiteral("QListWidget { padding: 8px 6px; }"));
    m_sidebar->setAccessibleName(tr("Settings sections"));
    for (const SettingsSection &section : SettingsSection::allCases()) {
        auto *item = new QListWidgetItem(sectionIcon(section, style()), section.title(), m_sidebar);
        item->setSizeHint(QSize(kSidebarWidth - 16, 30));
        item->setData(Qt::AccessibleTextRole, section.accessibilityLabel());
        item->setData(Qt::UserRole, section.storedValue());
    }
    layout->addWidget(m_sidebar);

    auto *detail = new QWidget(this);
    detail->setMinimumWidth(kDetailMinimumWidth);
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(detail, 1);

    // The list never ends up without a selection: clicking the selected row or the empty space
    // below the rows puts the navigation's section back.
    connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current item. Putting the row back fires this handler
        // again with a valid row, and the navigation then ignores the section as unchanged.
        if (row >= 0 && row < SettingsSection::allCases().size())
            m_navigation.setSelectedSection(SettingsSection::allCases().at(row));
        else
            m_sidebar->setCurrentRow(int(SettingsSection::Value(m_navigation.selectedSection())));
    });
    // Qt keeps selection and current row apart: a Ctrl+click can deselect a row that stays
    // current, and currentRowChanged does not fire for that.
    connect(m_sidebar, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_sidebar->selectedItems().isEmpty())
            m_sidebar->item(int(SettingsSection::Value(m_navigation.selectedSection())))->setSelected(true);
    });
    connect(&m_navigation, &SettingsNavigation::selectedSectionChanged, this, &SettingsView::rebuildPane);
    // The navigation signals only changes, so the first pane has to be built directly.
    rebuildPane();
}

SettingsView::~SettingsView()
{
    // The base class deletes the child pane only after this view's members, m_services among them,
    // are gone. Ending the appearance here lets the pane stop its work while they still exist.
    if (m_pane)
        m_pane->disappear();
}

void SettingsView::rebuildPane()
{
    const SettingsSection section = m_navigation.selectedSection();
    {
        // The section can also change from outside the list. Blocking the list's signals lets its
        // row follow (notePanel has value 2, so row 2) without calling back into the navigation.
        const QSignalBlocker block(m_sidebar);
        m_sidebar->setCurrentRow(int(SettingsSection::Value(section)));
    }
    if (m_pane) {
        // The old pane stops before the new one is built. Hiding it and taking it out of the
        // layout clears the space at once, since its deletion waits for the event loop.
        m_pane->disappear();
        m_pane->hide();
        m_detail->removeWidget(m_pane);
        // The old pane may be the sender of this change (its "Change Shortcut…" button).
        m_pane->deleteLater();
    }
    m_pane = m_factory(section, m_navigation, m_services);
    // A factory may return null; the detail area then stays empty, and the other methods check for
    // that.
    if (!m_pane)
        return;
    m_pane->setAccessibleName(section.accessibilityLabel());
    m_detail->addWidget(m_pane);
    // A pane built while the window is off screen gets its appear() later, from setOnScreen.
    if (m_onScreen)
        m_pane->appear();
}

void SettingsView::setOnScreen(bool onScreen)
{
    // Stored even when there is no pane, so that the next rebuildPane knows whether to call
    // appear(). Repeating the same value is harmless, because the pane ignores it.
    m_onScreen = onScreen;
    if (!m_pane)
        return;
    if (onScreen)
        m_pane->appear();
    else
        m_pane->disappear();
}

} // namespace quillane
