/*
 * Stands in for the dialogs, file manager, login item, clock and settings stores that a guide
 * depends on. services() fills an OnboardingServices with pointers to the harness's fakes and with
 * lambdas that capture the harness. The guide calls through these; the answers come from what a
 * test has queued or set, and many of the calls are recorded for it to read. Because the returned
 * services point back into the harness, it must outlive any view built from them and must not be
 * moved meanwhile.
 */
#pragma once

#include "app/onboarding/OnboardingServices.h"
#include "app/settings/AppSettings.h"
#include "tests/support/fakes/FakeAccessibilitySettings.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeLoginItemService.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace onboardingtest {

using namespace quillane;

// A folder dialog that answers from a queue (an empty answer is a cancel) and keeps the requests.
struct FakeFolderChooser
{
    std::deque<std::optional<QString>> answers;
    QList<OnboardingServices::FolderRequest> requests;
    std::function<void()> whileOpen; // runs while the "dialog" is up

    std::optional<QString> choose(const OnboardingServices::FolderRequest &request)
    {
        // The request is recorded and whileOpen run before the queue is read, so whileOpen can
        // inspect the request or still push the answer.
        requests << request;
        if (whileOpen)
            whileOpen();
        // An exhausted queue counts as a cancel as well, so a test that wants one need queue
        // nothing.
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// The file manager: whether the actions are installed, and answers held until the test releases
// them (as the real checks answer later, on the main thread).
struct FakeFileManager
{
    bool installed = false;
    bool publishesFolders = true;
    int installCount = 0;
    int checkCount = 0;
    // The QPointer goes null when its context object is destroyed, which is how an answer for a
    // departed asker gets dropped.
    std::vector<std::pair<QPointer<QObject>, std::function<void(bool)>>> pendingChecks;

    // Answers with the value of installed at this moment, not at the time of asking: a check made
    // before an install but answered after it reports true.
    void answerChecks()
    {
        // The list is moved out first, so a completion that asks for another check adds it to
        // pendingChecks for the next call instead of growing the list being walked.
        auto pending = std::move(pendingChecks);
        pendingChecks.clear();
        for (auto &[context, completion] : pending)
            if (context)
                completion(installed);
    }
};

// Everything a guide needs, over fakes; `log` records the calls that leave the guide in order.
struct OnboardingHarness
{
    FakePreferenceStore defaults;
    FakePreferenceStore shared;
    // Members are initialised in the order declared, so the settings must follow both stores, and
    // the timers below must follow the clock.
    AppSettings settings{defaults, &shared};
    FakeAccessibilitySettings accessibility;
    FakeClock clock;
    FakeTimerFactory timers{clock};
    FakeFolderChooser chooser;
    FakeFileManager fileManager;
    FakeLoginItemService loginItem;
    QStringList announcements;
    QStringList log;
    QList<QUrl> bookmarks;
    std::deque<bool> profileSwitchAnswers;
    QList<QString> profileSwitchQuestions;

    OnboardingServices services()
    {
        OnboardingServices s;
        s.settings = &settings;
        s.accessibility = &accessibility;
        s.timers = &timers;
        s.clock = &clock;
        s.chooseFolder = [this](QWidget *, const OnboardingServices::FolderRequest &r) { return chooser.choose(r); };
        // Reports success whatever the URL; tests read bookmarks to see which folder was handed
        // over.
        s.saveMattersRoot = [this](const QUrl &url) {
            bookmarks << url;
            return true;
        };
        s.announce = [this](QWidget *, const QString &text) { announcements << text; };
        // The suffix tells whether onboarding was already marked completed when the panel was
        // asked for, so the log also pins the order of those two steps.
        s.openNotePanelForFolder = [this](const QUrl &folder) {
            log << QStringLiteral("open panel ") + folder.toLocalFile()
                       + (settings.hasCompletedOnboarding() ? QStringLiteral(" (completed)") : QString());
        };
        s.setLaunchAtLogin = [this](bool on) {
            const auto result = on ? loginItem.registerItem() : loginItem.unregisterItem();
            return result.ok();
        };
        s.loginItemStatus = [this] { return loginItem.status(); };
        s.checkFileManagerActions = [this](QObject *context, std::function<void(bool)> done) {
            ++fileManager.checkCount;
            fileManager.pendingChecks.emplace_back(context, std::move(done));
        };
        // Installing answers no check by itself; the guide learns of it from a check that is
        // answered afterwards.
        s.installFileManagerActions = [this] {
            ++fileManager.installCount;
            fileManager.installed = true;
        };
        // Answers within the call, unlike the actions check above, so publishesFolders has to be
        // set before the guide asks.
        s.checkFileManagerFolders = [this](QObject *, std::function<void(bool)> done) {
            done(fileManager.publishesFolders);
        };
        s.confirmProfileSwitch = [this](QWidget *, const IndustryProfile &profile) {
            profileSwitchQuestions << OnboardingServices::profileSwitchMessage(profile);
            // No queued answer means the switch is declined.
            if (profileSwitchAnswers.empty())
                return false;
            const bool answer = profileSwitchAnswers.front();
            profileSwitchAnswers.pop_front();
            return answer;
        };
        return s;
    }
};

} // namespace onboardingtest
