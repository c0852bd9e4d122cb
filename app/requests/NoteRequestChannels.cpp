// The shared file-manager channel, wired to the application's settings, the app group and the
// session bus. Kept apart from the channel itself so that it builds and tests without the settings
// object.

#include "app/requests/ExtensionCommunicator.h"
#include "app/settings/AppSettings.h"
#include "platform/core/Clock.h"
#include "platform/desktop/DistributedNotificationCenter.h"

namespace quillane {

ExtensionCommunicator &ExtensionCommunicator::shared()
{
    // Lives until the process ends: the listener must not be torn down after the bus connection.
    static auto *instance = new ExtensionCommunicator(AppSettings::shared().sharedDefaults(),
                                                      DistributedNotificationCenter::shared(), Clock::system());
    return *instance;
}

} // namespace quillane
