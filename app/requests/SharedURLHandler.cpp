// The shared URL handler, wired to the application's settings, the app group and the clock. Kept
// apart from the handler itself so that it builds, tests and fuzzes without the settings object.

#include "app/requests/URLHandler.h"
#include "app/settings/AppSettings.h"
#include "app/settings/IndustryProfile.h"
#include "platform/core/Clock.h"
#include "platform/core/FileSystem.h"

namespace quillane {

URLHandler &URLHandler::shared()
{
    static auto *instance = new URLHandler(
        AppSettings::shared().sharedDefaults(), [] { return AppSettings::shared().grantedMattersFolderPath(); },
        [] { return AppSettings::shared().industryProfile().parsingPattern.patternType; }, Clock::system(),
        FileSystem::real());
    return *instance;
}

} // namespace quillane
