/*
 * Passes the application's update requests on to an optional updater and turns the updater's
 * reports into a flag, a signal and a callback. Requests go straight through, or get a plain
 * answer when there is no updater. Reports come in through the delegate methods, wait in the event
 * loop and end in setUpdateAvailable(), which alone changes the flag. An announced update also
 * starts a timer, after which its window is looked up and brought forward. Raising and activating
 * windows happens only in the replaceable WindowSystem functions.
 */
#include "app/desktop/UpdateManager.h"

#include "platform/core/Clock.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace quillane {

UpdateManager::WindowSystem UpdateManager::applicationWindowSystem()
{
    WindowSystem system;
    system.activateApplication = [] {
        // An application without a window has nothing to activate.
        QWidget *window = QApplication::activeWindow();
        // No window has the focus while the user works in another program, so the first visible
        // top-level window stands in.
        if (!window) {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->isVisible()) {
                    window = w;
                    break;
                }
            }
        }
        if (window) {
            window->raise();
            window->activateWindow();
        }
    };
    system.windows = [] { return QApplication::topLevelWidgets(); };
    // Shown first because the window may still be hidden; activateWindow() is left out so that the
    // focus isn't asked for.
    system.orderFrontRegardless = [](QWidget *window) {
        window->show();
        window->raise();
    };
    system.tell = [](const QString &text) {
        // One window however often the user asks.
        static QPointer<QMessageBox> box;
        if (!box) {
            box = new QMessageBox(QMessageBox::Information, UpdateManager::tr("Check for Updates", "Window title"),
                                  text, QMessageBox::Ok);
            // Closing the box deletes it, which clears the QPointer, so the next call makes a new
            // one.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
        }
        box->show();
        box->raise();
        box->activateWindow();
    };
    return system;
}

UpdateManager::UpdateManager(std::unique_ptr<SoftwareUpdater> updater, WindowSystem windowSystem, const Clock &clock,
                             int frontingDelayMs, QObject *parent)
    : QObject(parent)
    , m_updater(std::move(updater))
    , m_windowSystem(std::move(windowSystem))
    , m_clock(clock)
    , m_frontingDelayMs(frontingDelayMs)
{
    if (m_updater)
        m_updater->setDelegate(this);
}

UpdateManager::~UpdateManager()
{
    // The body runs before m_updater is destroyed, so the updater can't report to a half-destroyed
    // manager while it shuts down.
    if (m_updater)
        m_updater->setDelegate(nullptr);
}

UpdateManager &UpdateManager::shared()
{
    // Never deleted, so the reference stays valid until the process ends and no destructor runs at
    // exit.
    static UpdateManager *instance = new UpdateManager(nullptr, applicationWindowSystem(), Clock::system());
    return *instance;
}

QString UpdateManager::noUpdaterText()
{
    return tr("Quillane doesn't update itself: your distribution's packages bring its new versions.",
              "Check for Updates without an updater");
}

void UpdateManager::checkForUpdates()
{
    // Each WindowSystem function may be left empty, and calling an empty std::function throws,
    // hence the tests here and below.
    if (m_windowSystem.activateApplication)
        m_windowSystem.activateApplication();
    if (m_updater)
        m_updater->checkForUpdates();
    else if (m_windowSystem.tell)
        m_windowSystem.tell(noUpdaterText());
}

QString UpdateManager::relativeDescription(const QDateTime &date, const QDateTime &now)
{
    // Negative for the past, positive for the future; the sign is kept through to the formatter,
    // which picks "ago" or "in" by it.
    const double seconds = double(date.toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / 1000.0;
    struct Unit
    {
        URelativeDateTimeUnit unit;
        double seconds;
    };
    static const Unit units[] = {{UDAT_REL_UNIT_YEAR, 365.0 * 86400}, {UDAT_REL_UNIT_MONTH, 30.0 * 86400},
                                 {UDAT_REL_UNIT_WEEK, 7.0 * 86400},   {UDAT_REL_UNIT_DAY, 86400},
                                 {UDAT_REL_UNIT_HOUR, 3600},          {UDAT_REL_UNIT_MINUTE, 60}};
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double value = std::trunc(seconds);
    // Units run from largest to smallest and the first that fits wins, so their order matters. A
    // date 7500 seconds ago is too short for a day but fits an hour: -7500 / 3600 is -2.08, cut to
    // -2, "2 hours ago". Under a minute the whole seconds stay.
    for (const Unit &u : units) {
        if (std::fabs(seconds) >= u.seconds) {
            unit = u.unit;
            value = std::trunc(seconds / u.seconds);
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(QLocale().name().toUtf8().constData());
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString text;
    formatter.formatNumeric(value, unit, text, status);
    if (U_FAILURE(status))
        return {};
    // Both string types hold UTF-16, so the units are copied as they are; the explicit length
    // means no terminator is needed.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

QString UpdateManager::lastCheckDescription() const
{
    // Empty both without an updater and with one that has no check to report.
    const auto last = m_updater ? m_updater->lastUpdateCheckDate() : std::nullopt;
    if (!last)
        return tr("Never", "Last checked for updates");
    return relativeDescription(*last, m_clock.now());
}

bool UpdateManager::automaticallyChecksForUpdates() const
{
    return m_updater && m_updater->automaticallyChecksForUpdates();
}

void UpdateManager::setAutomaticallyChecksForUpdates(bool on)
{
    if (m_updater)
        m_updater->setAutomaticallyChecksForUpdates(on);
}

void UpdateManager::setUpdateAvailable(bool available)
{
    // Compared before the assignment, and the signal sent after it, so a slot that reads the
    // property sees the new value.
    const bool changed = m_updateAvailable != available;
    m_updateAvailable = available;
    if (changed)
        emit updateAvailableChanged(available);
    // The badge is redrawn on every report, changed or not.
    if (m_onChanged)
        m_onChanged(available);
}

void UpdateManager::queueUpdateAvailable(bool available)
{
    // The flag changes on a later turn of the event loop, not before the delegate method returns.
    // Queued reports keep their order, so the last one decides.
    QPointer<UpdateManager> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, available] {
            if (self)
                self->setUpdateAvailable(available);
        },
        Qt::QueuedConnection);
}

void UpdateManager::willShowUpdate(bool userInitiated)
{
    queueUpdateAvailable(true);
    QPointer<UpdateManager> self(this);
    // The window is looked for when the timer fires, so one that the updater creates in the
    // meantime is found too.
    QTimer::singleShot(m_frontingDelayMs, this, [self, userInitiated] {
        if (self)
            self->bringUpdateAlertToFront(userInitiated);
    });
}

void UpdateManager::didReceiveUserAttention()
{
    queueUpdateAvailable(false);
}

void UpdateManager::updateWillEnd()
{
    queueUpdateAvailable(false);
}

void UpdateManager::bringUpdateAlertToFront(bool userInitiated)
{
    // A user who asked for the check gets the whole application activated; an update found in the
    // background only has its own window raised.
    if (userInitiated) {
        if (m_windowSystem.activateApplication)
            m_windowSystem.activateApplication();
        return;
    }
    if (QWidget *window = findUpdateWindow(); window && m_windowSystem.orderFrontRegardless)
        m_windowSystem.orderFrontRegardless(window);
}

QWidget *UpdateManager::findUpdateWindow() const
{
    if (!m_windowSystem.windows)
        return nullptr;
    const QList<QWidget *> windows = m_windowSystem.windows();
    const QString alertClass = m_updater ? m_updater->updateAlertClassName() : QString();
    // Every string contains the empty string, so without this test an empty class name would match
    // the first window of all.
    if (!alertClass.isEmpty()) {
        for (QWidget *window : windows) {
            if (QString::fromLatin1(window->metaObject()->className()).contains(alertClass))
                return window;
        }
    }
    // Falls back to the title when no class name matched; the first match wins, and null means
    // there is nothing to raise.
    for (QWidget *window : windows) {
        if (window->windowTitle().contains(QLatin1String("Update")))
            return window;
    }
    return nullptr;
}

} // namespace quillane
