/*
 * Holds the welcome guide's state and actions apart from its widgets: the current page, the
 * animated header values, the file-manager and login status, and the choices that change settings.
 * Widgets call its methods and listen for its signals; the setters stay silent when a value does
 * not change. Work outside the guide goes through the callbacks in the services, which may be
 * absent and are tested before use. Dialogs and the completion callback can end the guide while a
 * method is still running, so such methods check a guarded pointer or use local copies afterwards.
 * After complete() there is no more navigation, folder choosing or polling.
 */
#include "app/onboarding/OnboardingView.h"

#include "app/desktop/KeyboardShortcutManager.h"
#include "app/settings/AppSettings.h"
#include "app/settings/FolderTerm.h"
#include "platform/core/TimerFactory.h"
#include "platform/desktop/AccessibilitySettings.h"

#include <QLoggingCategory>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QWidget>

namespace quillane {

Q_LOGGING_CATEGORY(lcOnboarding, "com.quillane.OnboardingView")

namespace {

// Sets no start value, so the animation begins at whatever the property holds when it starts. It
// has no parent: the caller hands it to a group or starts it with DeleteWhenStopped.
QPropertyAnimation *animation(QObject *target, const char *property, double to, int ms, QEasingCurve::Type easing)
{
    auto *a = new QPropertyAnimation(target, property);
    a->setEndValue(to);
    a->setDuration(ms);
    a->setEasingCurve(easing);
    return a;
}

} // namespace

OnboardingView::OnboardingView(OnboardingServices services, std::function<void()> onComplete,
                               QList<OnboardingPage> pages, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_onComplete(std::move(onComplete)), m_pages(std::move(pages))
{
    Q_ASSERT(m_services.settings);
    Q_ASSERT(!m_pages.isEmpty());
    // The timers are used later without a null test, so a missing factory is replaced here.
    if (!m_services.timers)
        m_services.timers = &TimerFactory::system();
    // Read before the signal is connected, so the first page already knows about reduced motion
    // and contrast.
    readAccessibility();
    if (m_services.accessibility)
        connect(m_services.accessibility, &AccessibilitySettings::changed, this, &OnboardingView::readAccessibility);
}

OnboardingView::~OnboardingView() = default;

// Without an accessibility service both wishes count as off. Both values are read before either
// signal goes out.
void OnboardingView::readAccessibility()
{
    const bool reduce = m_services.accessibility && m_services.accessibility->reduceMotion();
    const bool contrast = m_services.accessibility && m_services.accessibility->increasedContrast();
    if (reduce != m_reduceMotion) {
        m_reduceMotion = reduce;
        emit reduceMotionChanged();
    }
    if (contrast != m_increasedContrast) {
        m_increasedContrast = contrast;
        emit increasedContrastChanged();
    }
}

// --- Navigation --------------------------------------------------------------------------------------

void OnboardingView::goToPage(int index)
{
    // Ignoring the current page matters to the dots: a repeated signal would make them animate
    // from a page to itself.
    if (m_completed || index < 0 || index >= m_pages.size() || index == m_currentPage)
        return;
    m_currentPage = index;
    emit currentPageChanged(index);
    // Coming back to the first page replays the droplet and the ripple; the growth played by
    // appear() is not repeated.
    if (index == 0 && !m_reduceMotion)
        playEntranceAnimation();
    // Spoken last, after the signal's direct listeners have switched to the new page.
    announcePage();
}

// Can be reached from several places but takes effect once; later calls return at the flag.
void OnboardingView::complete()
{
    if (m_completed)
        return;
    // Set before the callback runs, so a completion that closes the window and calls back in finds
    // the guide already ended.
    m_completed = true;
    stopExtensionCheckTimer();
    // Saved before the callback, because the settings are reached through this object and it may
    // be gone afterwards.
    settings().setHasCompletedOnboarding(true);
    // The completion may tear the guide down; nothing of this object is used after it.
    if (auto done = std::move(m_onComplete))
        done();
}

QString OnboardingView::pageAnnouncement(int index, int count, const QString &title)
{
    // Indexes count from 0 and people from 1, so index 0 of 5 reads "Page 1 of 5". The title goes
    // in last, so a percent sign in it can't be taken for a placeholder.
    return tr("Page %1 of %2: %3").arg(index + 1).arg(count).arg(title);
}

QString OnboardingView::pageAnnouncement() const
{
    return pageAnnouncement(m_currentPage, int(m_pages.size()), page().title);
}

void OnboardingView::announcePage()
{
    if (m_services.announce)
        m_services.announce(m_announcementSource, pageAnnouncement());
}

// --- Header animation --------------------------------------------------------------------------------

#define QUILLANE_ONBOARDING_SETTER(Setter, member, signal)                                                             \
    void OnboardingView::Setter(double value)                                                                          \
    {                                                                                                                  \
        if (qFuzzyCompare(member + 1.0, value + 1.0))                                                                  \
            return;                                                                                                    \
        member = value;                                                                                                \
        emit signal();                                                                                                 \
    }
QUILLANE_ONBOARDING_SETTER(setAppearProgress, m_appearProgress, appearProgressChanged)
QUILLANE_ONBOARDING_SETTER(setDropletOffset, m_dropletOffset, dropletOffsetChanged)
QUILLANE_ONBOARDING_SETTER(setDropletOpacity, m_dropletOpacity, dropletOpacityChanged)
QUILLANE_ONBOARDING_SETTER(setRippleScale, m_rippleScale, rippleScaleChanged)
QUILLANE_ONBOARDING_SETTER(setRippleOpacity, m_rippleOpacity, rippleOpacityChanged)
#undef QUILLANE_ONBOARDING_SETTER

void OnboardingView::stopAnimation(QPointer<QAbstractAnimation> &animation)
{
    // Stopping alone would delete the animation later, from the event loop. Deleting it now makes
    // sure that it writes no more values over those of its successor.
    if (animation) {
        animation->stop();
        delete animation;
    }
    animation = nullptr;
}

// Starts the header once, however often the guide is shown. With reduced motion the droplet and
// the growth get their final values directly and no ripple is scheduled.
void OnboardingView::appear()
{
    if (m_appeared)
        return;
    m_appeared = true;
    m_animateIn = true;
    emit animateInChanged();
    if (m_reduceMotion) {
        setAppearProgress(1.0);
        setDropletOffset(0.0);
        setDropletOpacity(1.0);
        return;
    }
    stopAnimation(m_appearAnimation);
    auto *grow = animation(this, "appearProgress", 1.0, 600, QEasingCurve::OutQuad);
    m_appearAnimation = grow;
    grow->start(QAbstractAnimation::DeleteWhenStopped);
    playEntranceAnimation();
}

// Plays the droplet's fall and schedules the ripple. It may be called while an earlier run is
// still going, when the user leaves the first page and soon returns.
void OnboardingView::playEntranceAnimation()
{
    // Both animations must stop before the values are reset, or a running one would overwrite the
    // reset on its next tick.
    stopAnimation(m_dropletAnimation);
    stopAnimation(m_rippleAnimation);
    setDropletOffset(-60.0);
    setDropletOpacity(0.0);
    setRippleScale(0.5);
    setRippleOpacity(0.0);

    // The pause runs first, so the droplet stays hidden for 300 ms, then falls and fades in
    // together until 900 ms.
    auto *drop = new QSequentialAnimationGroup(this);
    drop->addPause(300);
    // Needs no parent, as the sequence takes ownership when it is added.
    auto *fall = new QParallelAnimationGroup;
    fall->addAnimation(animation(this, "dropletOffset", 0.0, 600, QEasingCurve::InQuad));
    fall->addAnimation(animation(this, "dropletOpacity", 1.0, 600, QEasingCurve::InQuad));
    drop->addAnimation(fall);
    m_dropletAnimation = drop;
    drop->start(QAbstractAnimation::DeleteWhenStopped);

    // The timer belongs to this object: a guide that ends before the ripple leaves nothing behind.
    m_rippleTimer = m_services.timers->singleShot(kRippleDelayMs, [this] { playRipple(); });
}

bool OnboardingView::isRipplePending() const
{
    // True from the start of the entrance until the ripple timer has fired.
    return m_rippleTimer && m_rippleTimer->isActive();
}

// The ring grows from 0.5 to 2.5 in 800 ms while its opacity rises to 0.6 in 200 ms and fades out
// over 1200 ms. The fade lasts 1400 ms in all, so the ring is at full size before it vanishes.
void OnboardingView::playRipple()
{
    stopAnimation(m_rippleAnimation);
    auto *ripple = new QParallelAnimationGroup(this);
    ripple->addAnimation(animation(this, "rippleScale", 2.5, 800, QEasingCurve::OutQuad));
    auto *fade = new QSequentialAnimationGroup;
    fade->addAnimation(animation(this, "rippleOpacity", 0.6, 200, QEasingCurve::OutQuad));
    fade->addAnimation(animation(this, "rippleOpacity", 0.0, 1200, QEasingCurve::OutQuad));
    ripple->addAnimation(fade);
    m_rippleAnimation = ripple;
    ripple->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- Industry page -----------------------------------------------------------------------------------

QString OnboardingView::industryTagline(ParsingPattern::PatternType patternType)
{
    // There is no default case, so a compiler can warn when a new pattern type lacks a tagline;
    // such a value would get an empty text.
    switch (ParsingPattern::PatternType::Value(patternType)) {
    case ParsingPattern::PatternType::legal:
        return tr("Matters and clients");
    case ParsingPattern::PatternType::medical:
        return tr("Patients and records");
    case ParsingPattern::PatternType::realEstate:
        return tr("Properties and transactions");
    case ParsingPattern::PatternType::accounting:
        return tr("Clients and engagements");
    case ParsingPattern::PatternType::generic:
        return tr("Reference numbers and names");
    case ParsingPattern::PatternType::simple:
        return tr("Any folder, no name reading");
    }
    return {};
}

// Applies a profile, asking first only when the present filing settings differ from the defaults
// of the profile now in use. Choosing that same profile again changes nothing.
void OnboardingView::selectIndustryProfile(const IndustryProfile &profile, QWidget *dialogParent)
{
    AppSettings &s = settings();
    if (s.industryProfile() == profile)
        return;
    // A guide opened again from the tray may meet filing settings the user tuned since; those are
    // only replaced when the user says so.
    if (!s.profileDefaultsMatch(s.industryProfile())) {
        // With no way to ask, the user's own settings win and the profile stays as it is.
        if (!m_services.confirmProfileSwitch)
            return;
        // The question runs an event loop in which the guide can be closed and this object
        // deleted, so the guard is tested before going on.
        QPointer<OnboardingView> self(this);
        const bool confirmed = m_services.confirmProfileSwitch(dialogParent, profile);
        if (!self || !confirmed)
            return;
    }
    s.applyIndustryProfile(profile);
}

// --- Details page ------------------------------------------------------------------------------------

void OnboardingView::setEditingDetails(bool editing)
{
    if (editing == m_isEditingDetails)
        return;
    m_isEditingDetails = editing;
    emit isEditingDetailsChanged();
}

bool OnboardingView::showsDetailsSummary() const
{
    // The summary needs both names. Clearing either one brings the form back, even when the user
    // is not editing.
    return !settings().firmName().isEmpty() && !settings().authorName().isEmpty() && !m_isEditingDetails;
}

// --- Folder choosers ---------------------------------------------------------------------------------

template <typename Run>
void OnboardingView::runChooser(QWidget *parent, const OnboardingServices::FolderRequest &request, Run &&onChosen)
{
    // Shared by both folder choosers. A finished guide opens no dialog, and a missing chooser
    // behaves like a cancelled one.
    if (!m_services.chooseFolder || m_completed)
        return;
    QPointer<OnboardingView> self(this);
    const std::optional<QString> path = m_services.chooseFolder(parent, request);
    // The guide may have been closed while the chooser ran.
    if (!self || m_completed || !path || path->isEmpty())
        return;
    // Must stay the last step: for a test note the action ends the guide and may delete this
    // object.
    onChosen(*path);
}

// --- Matters folder page -----------------------------------------------------------------------------

void OnboardingView::setMattersFolderGranted(bool granted)
{
    if (granted == m_mattersFolderGranted)
        return;
    m_mattersFolderGranted = granted;
    emit mattersFolderGrantedChanged();
}

void OnboardingView::refreshMattersFolderGranted()
{
    // Judged by the stored path alone: an empty path means that no folder has been chosen yet.
    setMattersFolderGranted(!settings().grantedMattersFolderPath().isEmpty());
}

// The wording follows the profile's folder term, with capitals in the title and lower case in the
// sentence. The empty last field starts the dialog in the user's home.
OnboardingServices::FolderRequest OnboardingView::mattersFolderRequest() const
{
    const QString plural = FolderTerm::plural(settings().industryProfile().parsingPattern.patternType);
    return {tr("Select %1 Folder").arg(plural),
            tr("Choose the top-level folder that holds your %1 folders").arg(plural.toLower()),
            tr("Choose"),
            {}};
}

void OnboardingView::chooseMattersFolder(QWidget *dialogParent)
{
    runChooser(dialogParent, mattersFolderRequest(), [this](const QString &path) {
        const QUrl folder = QUrl::fromLocalFile(path);
        // A folder that can't be bookmarked is still the matters folder by its path; the store logs why.
        if (m_services.saveMattersRoot)
            m_services.saveMattersRoot(folder);
        settings().setGrantedMattersFolderPath(folder.toLocalFile());
        setMattersFolderGranted(true);
    });
}

// --- File-manager page -------------------------------------------------------------------------------

void OnboardingView::setFinderExtensionEnabled(bool enabled)
{
    if (enabled == m_finderExtensionEnabled)
        return;
    m_finderExtensionEnabled = enabled;
    emit finderExtensionEnabledChanged();
}

void OnboardingView::setFolderSource(FolderSource source)
{
    if (source == m_folderSource)
        return;
    m_folderSource = source;
    emit folderSourceChanged();
}

// Asks whether the actions are installed. The answer may come later; passing this object as the
// context drops it if the guide has gone by then.
void OnboardingView::checkExtension()
{
    if (!m_services.checkFileManagerActions)
        return;
    m_services.checkFileManagerActions(this, [this](bool installed) {
        setFinderExtensionEnabled(installed);
        if (installed)
            stopExtensionCheckTimer();
    });
}

// Checks first and starts the timer second: if the answer arrives at once and is yes, the timer is
// not started, and if a yes comes later it stops the timer. Without a folder check the source
// counts as unavailable.
void OnboardingView::refreshFinderState()
{
    checkExtension();
    startExtensionCheckTimer();
    if (m_services.checkFileManagerFolders)
        m_services.checkFileManagerFolders(this, [this](bool published) {
            setFolderSource(published ? FolderSource::granted : FolderSource::unavailable);
        });
    else
        setFolderSource(FolderSource::unavailable);
}

void OnboardingView::startExtensionCheckTimer()
{
    // Stopping first means that a second visit to the page begins a fresh interval and does not
    // run two polls side by side.
    stopExtensionCheckTimer();
    if (m_finderExtensionEnabled || m_completed)
        return;
    scheduleExtensionCheck();
}

// Builds a poll from single shots that arm each other. It goes on until the actions are found, the
// guide completes, or the timer goes away with this object.
void OnboardingView::scheduleExtensionCheck()
{
    m_extensionCheckTimer = m_services.timers->singleShot(kExtensionCheckIntervalMs, [this] {
        // Armed again before asking, so an answer that turns the actions on can stop it.
        scheduleExtensionCheck();
        checkExtension();
    });
}

void OnboardingView::stopExtensionCheckTimer()
{
    m_extensionCheckTimer.reset();
}

bool OnboardingView::isExtensionCheckRunning() const
{
    return m_extensionCheckTimer && m_extensionCheckTimer->isActive();
}

void OnboardingView::turnOnFileManagerActions()
{
    if (m_services.installFileManagerActions)
        m_services.installFileManagerActions();
    // Asks right after installing, so the page need not wait for the next poll. If the actions are
    // not there yet, a running poll finds them later.
    checkExtension();
}

// --- Ready page --------------------------------------------------------------------------------------

void OnboardingView::setLaunchAtLoginEnabled(bool enabled)
{
    if (enabled == m_launchAtLoginEnabled)
        return;
    m_launchAtLoginEnabled = enabled;
    emit launchAtLoginEnabledChanged();
}

void OnboardingView::setLoginItemNeedsApproval(bool needs)
{
    if (needs == m_loginItemNeedsApproval)
        return;
    m_loginItemNeedsApproval = needs;
    emit loginItemNeedsApprovalChanged();
}

void OnboardingView::refreshLaunchAtLogin()
{
    // A missing status callback reads as off.
    setLaunchAtLoginEnabled(m_services.loginItemStatus && m_services.loginItemStatus() == LoginItemStatus::enabled);
}

// Follows the switch, asks for the change, then reads back what really happened and lets that
// decide.
void OnboardingView::launchAtLoginChanged(bool enabled)
{
    // The switch has already flipped, so the stored value must flip too. If it stayed off and the
    // change failed, the last line would find off unchanged and send no signal, leaving the switch
    // on. This way the value goes off, on, off, and the second signal resets the switch.
    setLaunchAtLoginEnabled(enabled);
    if (m_services.setLaunchAtLogin)
        m_services.setLaunchAtLogin(enabled);
    // With no status to read, the item counts as not registered, so the switch returns to off.
    const LoginItemStatus status = m_services.loginItemStatus ? m_services.loginItemStatus()
                                                              : LoginItemStatus::notRegistered;
    setLoginItemNeedsApproval(status == LoginItemStatus::requiresApproval);
    // A registration that failed must not leave the switch claiming it worked.
    const bool on = status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval;
    if (on != enabled)
        qCWarning(lcOnboarding) << "The login item did not follow the switch; it is" << (on ? "on" : "off");
    setLaunchAtLoginEnabled(on);
}

// Starts the dialog in the chosen matters folder; if none was chosen the path is empty and the
// dialog starts in the user's home.
OnboardingServices::FolderRequest OnboardingView::testNoteRequest() const
{
    const QString term = FolderTerm::singular(settings().industryProfile().parsingPattern.patternType).toLower();
    return {tr("Create a Test Note"), tr("Choose a %1 folder for your first note").arg(term), tr("Choose"),
            settings().grantedMattersFolderPath()};
}

void OnboardingView::createTestNote(QWidget *dialogParent)
{
    runChooser(dialogParent, testNoteRequest(), [this](const QString &path) {
        const QUrl folder = QUrl::fromLocalFile(path);
        // Taken before the guide goes: ending it may delete this object.
        const auto openPanel = m_services.openNotePanelForFolder;
        // Ends the guide before the note panel opens. The code after it uses just the two local
        // copies, not this object.
        complete();
        if (openPanel)
            openPanel(folder);
    });
}

// Gives no title when the global shortcut is off, which tells the ready page to leave the row out.
// The key combination is read from the settings on each call, so a rebuilt row shows the latest
// one.
std::optional<QString> OnboardingView::shortcutRowTitle() const
{
    if (!settings().globalShortcutEnabled())
        return std::nullopt;
    return tr("Press %1 in any app").arg(KeyboardShortcutManager::displayString(settings()));
}

} // namespace quillane
