#include "app/settings-window/SettingsWindowController.h"
#include "app/widgets/AccessibleButton.h"

#include "app/settings-window/NotePanelSettingsPane.h"
#include "app/settings-window/SettingsPane.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/WheelNeedsFocus.h"
#include "platform/core/PreferenceStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

namespace quillane {

class SettingsWindowController::Window : public QWidget
{
public:
    explicit Window(SettingsWindowController &controller) : m_controller(controller) {}

protected:
    // Closing puts the window away; it is never destroyed while the application runs.
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        hide();
    }
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (m_controller.m_view)
            m_controller.m_view->setOnScreen(true);
    }
    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        m_controller.setStaysOnTop(false);
        m_controller.saveFrame();
        if (m_controller.m_view)
            m_controller.m_view->setOnScreen(false);
    }

private:
    SettingsWindowController &m_controller;
};

SettingsWindowController &SettingsWindowController::shared()
{
    static SettingsWindowController *instance = new SettingsWindowController(SettingsServices::shared());
    return *instance;
}

SettingsWindowController::SettingsWindowController(SettingsServices services, SettingsView::PaneFactory panes,
                                                   QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    AccessibleButton::install();
    m_window = new Window(*this);
    m_window->setObjectName(QStringLiteral("QuillaneSettings"));
    new WheelNeedsFocus(*m_window);
    m_window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                             | Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SettingsView(m_navigation, m_services, std::move(panes), m_window);
    layout->addWidget(m_view);
    // The desktop's close command puts the window away like its close button.
    auto *close = new QShortcut(QKeySequence::Close, m_window);
    connect(close, &QShortcut::activated, m_window, &QWidget::close);
    m_window->setMinimumSize(kWidth, kMinimumHeight);
    m_window->setMaximumSize(kWidth, QWIDGETSIZE_MAX);
    m_window->resize(kWidth, kInitialHeight);
    restoreFrame();

    // The title follows the section on the next turn of the event loop, like every other
    // consequence of a change of section that is not the pane itself.
    auto applyTitle = [window = m_window](SettingsSection section) {
        QMetaObject::invokeMethod(
            window.data() ? static_cast<QObject *>(window.data()) : qApp,
            [window, section] {
                if (window)
                    window->setWindowTitle(section.title());
            },
            Qt::QueuedConnection);
    };
    connect(&m_navigation, &SettingsNavigation::selectedSectionChanged, this, applyTitle);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_window && m_window->isVisible())
            saveFrame();
    });
    applyTitle(m_navigation.selectedSection());
}

SettingsWindowController::~SettingsWindowController()
{
    delete m_window.data();
}

QWidget *SettingsWindowController::window() const
{
    return m_window.data();
}

SettingsPane *SettingsWindowController::currentPane() const
{
    return m_view ? m_view->currentPane() : nullptr;
}

void SettingsWindowController::restoreFrame()
{
    int height = kInitialHeight;
    if (m_services.settings) {
        const auto stored = m_services.settings->defaults().string(QString::fromLatin1(kFrameKey));
        const QStringList parts = stored.value_or(QString()).split(u' ');
        bool ok = false;
        const int storedHeight = parts.size() == 4 ? parts.at(3).toInt(&ok) : 0;
        if (ok && storedHeight >= kMinimumHeight && storedHeight <= 20000)
            height = storedHeight;
    }
    m_window->resize(kWidth, height);
    // Opened centred, whatever frame was kept: only its size carries over.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        height = std::min(height, available.height());
        m_window->resize(kWidth, height);
        m_window->move(available.center() - QPoint(kWidth / 2, height / 2));
    }
}

void SettingsWindowController::saveFrame()
{
    if (!m_services.settings || !m_window)
        return;
    const QRect frame = m_window->geometry();
    m_services.settings->defaults().setString(
        QString::fromLatin1(kFrameKey),
        QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
}

void SettingsWindowController::show()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SettingsWindowController::showSection(SettingsSection section)
{
    m_navigation.setSelectedSection(section);
    show();
}

void SettingsWindowController::setStaysOnTop(bool onTop)
{
    const Qt::WindowFlags flags = m_window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags == m_window->windowFlags())
        return;
    // Told to the window system as it is, without the widget's way of recreating a shown window.
    m_window->overrideWindowFlags(flags);
    if (QWindow *handle = m_window->windowHandle())
        handle->setFlags(flags);
}

void SettingsWindowController::showInFrontOfPanel()
{
    // The note panel stays above other windows, and raising an ordinary window leaves it under the
    // panel. So the window shares the panel's layer while it is shown for it, and comes in front as
    // the latest raised; put away, it is an ordinary window again.
    setStaysOnTop(true);
    showSection(SettingsSection::notePanel);
}

void SettingsWindowController::showNotePanelSettings()
{
    shared().showInFrontOfPanel();
}

void SettingsWindowController::showAssistantSettings()
{
    SettingsWindowController &controller = shared();
    controller.showInFrontOfPanel();
    if (auto *pane = qobject_cast<NotePanelSettingsPane *>(controller.currentPane()))
        pane->showAssistantSection();
}

} // namespace quillane
