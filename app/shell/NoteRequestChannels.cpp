// The shared instances of the two channels that bring requests in from other programs, wired to
// the application's settings, the app group and the session bus. Kept apart from the channels
// themselves so that they build and test without the settings object.

#include "app/settings/AppSettings.h"
#include "app/settings/IndustryProfile.h"
#include "app/shell/ExtensionCommunicator.h"
#include "app/shell/URLHandler.h"
#include "platform/core/Clock.h"
#include "platform/core/FileSystem.h"
#include "platform/desktop/DistributedNotificationCenter.h"

namespace quillane {

ExtensionCommunicator &ExtensionCommunicator::shared()
{
    // Lives until the process ends: the listener must not be torn down after the bus connection.
    static auto *instance = new ExtensionCommunicator(AppSettings::shared().sharedDefaults(),
                                                      DistributedNotificationCenter::shared(), Clock::system());
    return *instance;
}

URLHandler &URLHandler::shared()
{
    static auto *instance = new URLHandler(
        AppSettings::shared().sharedDefaults(), [] { return AppSettings::shared().grantedMattersFolderPath(); },
        [] { return AppSettings::shared().industryProfile().parsingPattern.patternType; }, Clock::system(),
        FileSystem::real());
    return *instance;
}

} // namespace quillane
