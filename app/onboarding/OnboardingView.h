#pragma once

#include "app/onboarding/OnboardingPage.h"
#include "app/onboarding/OnboardingServices.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractAnimation;
class QWidget;

namespace quillane {

class OneShotTimer;

// The welcome guide's state and rules, under the thin widgets of OnboardingCard and its pages: the
// page shown, the header's animation, the state of each page, and ending the guide. Lives only as
// long as the guide; what lasts goes through AppSettings. Every timer and animation is owned by
// this object, so nothing of the guide runs after it is gone. Main thread.
class OnboardingView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(bool animateIn READ animateIn NOTIFY animateInChanged)
    Q_PROPERTY(double appearProgress READ appearProgress WRITE setAppearProgress NOTIFY appearProgressChanged)
    Q_PROPERTY(double dropletOffset READ dropletOffset WRITE setDropletOffset NOTIFY dropletOffsetChanged)
    Q_PROPERTY(double dropletOpacity READ dropletOpacity WRITE setDropletOpacity NOTIFY dropletOpacityChanged)
    Q_PROPERTY(double rippleScale READ rippleScale WRITE setRippleScale NOTIFY rippleScaleChanged)
    Q_PROPERTY(double rippleOpacity READ rippleOpacity WRITE setRippleOpacity NOTIFY rippleOpacityChanged)
    Q_PROPERTY(bool isEditingDetails READ isEditingDetails WRITE setEditingDetails NOTIFY isEditingDetailsChanged)
    Q_PROPERTY(bool mattersFolderGranted READ mattersFolderGranted NOTIFY mattersFolderGrantedChanged)
    Q_PROPERTY(bool launchAtLoginEnabled READ launchAtLoginEnabled NOTIFY launchAtLoginEnabledChanged)
    Q_PROPERTY(bool loginItemNeedsApproval READ loginItemNeedsApproval NOTIFY loginItemNeedsApprovalChanged)
    Q_PROPERTY(bool finderExtensionEnabled READ finderExtensionEnabled NOTIFY finderExtensionEnabledChanged)
    Q_PROPERTY(FolderSource folderSource READ folderSource NOTIFY folderSourceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool increasedContrast READ increasedContrast NOTIFY increasedContrastChanged)

public:
    // Whether the shortcut and the tray menu can learn the file manager's folder.
    enum class FolderSource { checking, granted, unavailable };
    Q_ENUM(FolderSource)

    static constexpr int kExtensionCheckIntervalMs = 2000;
    static constexpr int kRippleDelayMs = 900;

    OnboardingView(OnboardingServices services, std::function<void()> onComplete, QList<OnboardingPage> pages,
                   QObject *parent = nullptr);
    ~OnboardingView() override;

    const OnboardingServices &services() const { return m_services; }
    AppSettings &settings() const { return *m_services.settings; }
    const QList<OnboardingPage> &pages() const { return m_pages; }
    const OnboardingPage &page() const { return m_pages.at(m_currentPage); }
    bool isLastPage() const { return m_currentPage == m_pages.size() - 1; }

    // --- Navigation ---------------------------------------------------------------------------------
    int currentPage() const { return m_currentPage; }
    // Moves to a page within the guide; announces it and, back on the first page, replays the
    // entrance. Out-of-range indexes and the page already shown do nothing.
    void goToPage(int index);
    // Ends the guide once: marks onboarding completed, then runs the completion.
    void complete();
    // "Page 2 of 6: What's Your Industry?"
    QString pageAnnouncement() const;
    static QString pageAnnouncement(int index, int count, const QString &title);
    void announcePage();
    // The widget that raises announcements (the card).
    void setAnnouncementSource(QWidget *source) { m_announcementSource = source; }

    // --- Header animation ---------------------------------------------------------------------------
    bool animateIn() const { return m_animateIn; }
    double appearProgress() const { return m_appearProgress; }
    double dropletOffset() const { return m_dropletOffset; }
    double dropletOpacity() const { return m_dropletOpacity; }
    double rippleScale() const { return m_rippleScale; }
    double rippleOpacity() const { return m_rippleOpacity; }
    void setAppearProgress(double value);
    void setDropletOffset(double value);
    void setDropletOpacity(double value);
    void setRippleScale(double value);
    void setRippleOpacity(double value);
    // Runs once, when the card is first shown.
    void appear();
    void playEntranceAnimation();
    // Whether the delayed ripple step is still to come.
    bool isRipplePending() const;

    bool reduceMotion() const { return m_reduceMotion; }
    bool increasedContrast() const { return m_increasedContrast; }

    // --- Industry page -----------------------------------------------------------------------------
    // Applies the profile at once while the filing settings are the active profile's defaults;
    // otherwise only after the user confirms the switch.
    void selectIndustryProfile(const IndustryProfile &profile, QWidget *dialogParent = nullptr);
    static QString industryTagline(ParsingPattern::PatternType patternType);

    // --- Details page -------------------------------------------------------------------------------
    bool isEditingDetails() const { return m_isEditingDetails; }
    void setEditingDetails(bool editing);
    // Both names stored (untrimmed) and not being edited.
    bool showsDetailsSummary() const;

    // --- Matters folder page ------------------------------------------------------------------------
    bool mattersFolderGranted() const { return m_mattersFolderGranted; }
    void refreshMattersFolderGranted();
    void chooseMattersFolder(QWidget *dialogParent = nullptr);
    OnboardingServices::FolderRequest mattersFolderRequest() const;

    // --- File-manager page --------------------------------------------------------------------------
    bool finderExtensionEnabled() const { return m_finderExtensionEnabled; }
    FolderSource folderSource() const { return m_folderSource; }
    // On showing the page: asks for both states and starts polling the actions.
    void refreshFinderState();
    void startExtensionCheckTimer();
    void stopExtensionCheckTimer();
    bool isExtensionCheckRunning() const;
    // "Turn On…": installs the actions; the next check finds them.
    void turnOnFileManagerActions();

    // --- Ready page ---------------------------------------------------------------------------------
    bool launchAtLoginEnabled() const { return m_launchAtLoginEnabled; }
    bool loginItemNeedsApproval() const { return m_loginItemNeedsApproval; }
    void refreshLaunchAtLogin();
    // The switch was turned; it then shows what the login item really is.
    void launchAtLoginChanged(bool enabled);
    void createTestNote(QWidget *dialogParent = nullptr);
    OnboardingServices::FolderRequest testNoteRequest() const;
    // "Press Ctrl+Alt+Super+N in any app", or nothing while the global shortcut is off.
    std::optional<QString> shortcutRowTitle() const;

signals:
    void currentPageChanged(int page);
    void animateInChanged();
    void appearProgressChanged();
    void dropletOffsetChanged();
    void dropletOpacityChanged();
    void rippleScaleChanged();
    void rippleOpacityChanged();
    void isEditingDetailsChanged();
    void mattersFolderGrantedChanged();
    void launchAtLoginEnabledChanged();
    void loginItemNeedsApprovalChanged();
    void finderExtensionEnabledChanged();
    void folderSourceChanged();
    void reduceMotionChanged();
    void increasedContrastChanged();

private:
    void readAccessibility();
    void setMattersFolderGranted(bool granted);
    void setLaunchAtLoginEnabled(bool enabled);
    void setLoginItemNeedsApproval(bool needs);
    void setFinderExtensionEnabled(bool enabled);
    void setFolderSource(FolderSource source);
    void checkExtension();
    void scheduleExtensionCheck();
    void playRipple();
    void stopAnimation(QPointer<QAbstractAnimation> &animation);
    template <typename Run>
    void runChooser(QWidget *parent, const OnboardingServices::FolderRequest &request, Run &&onChosen);

    OnboardingServices m_services;
    std::function<void()> m_onComplete;
    QList<OnboardingPage> m_pages;
    QPointer<QWidget> m_announcementSource;
    bool m_completed = false;
    bool m_appeared = false;

    int m_currentPage = 0;
    bool m_animateIn = false;
    double m_appearProgress = 0.0;
    double m_dropletOffset = -60.0;
    double m_dropletOpacity = 0.0;
    double m_rippleScale = 0.5;
    double m_rippleOpacity = 0.0;
    bool m_reduceMotion = false;
    bool m_increasedContrast = false;

    bool m_isEditingDetails = false;
    bool m_mattersFolderGranted = false;
    bool m_launchAtLoginEnabled = false;
    bool m_loginItemNeedsApproval = false;
    bool m_finderExtensionEnabled = false;
    FolderSource m_folderSource = FolderSource::checking;

    std::unique_ptr<OneShotTimer> m_rippleTimer;
    std::unique_ptr<OneShotTimer> m_extensionCheckTimer;
    QPointer<QAbstractAnimation> m_appearAnimation;
    QPointer<QAbstractAnimation> m_dropletAnimation;
    QPointer<QAbstractAnimation> m_rippleAnimation;
};

} // namespace quillane
