/*
 * Answers the settings pane's file-manager questions by passing each check, with its context and
 * completion, to the shared FinderIntegration. Installing is done here directly: the action
 * templates are loaded from the program's built-in resources and written out with the current New
 * File settings.
 */
#include "app/settings-window/FileManagerStatusSource.h"

#include "app/desktop/DesktopIntegration.h"
#include "app/desktop/FinderIntegration.h"
#include "app/settings/AppSettings.h"

namespace quillane {

namespace {

class DesktopFileManagerStatus final : public FileManagerStatusSource
{
public:
    void checkActionsInstalled(QObject *context, std::function<void(bool)> completion) override
    {
        FinderIntegration::shared().checkExtensionEnabled(context, std::move(completion));
    }
    void checkFolderAccess(QObject *context, std::function<void(FinderAutomationStatus)> completion) override
    {
        FinderIntegration::shared().refreshAutomationStatus(context, std::move(completion));
    }
    Result<void, QString> installActions() override
    {
        // The New File switch and file types are read anew on each call, so installing again after
        // a change brings the installed actions up to date.
        const AppSettings &settings = AppSettings::shared();
        const auto templates = DesktopIntegration::loadTemplates(QStringLiteral(":/quillane/data"));
        return DesktopIntegration::forUser().installFileManagerActions(templates, settings.enableNewFileMenu(),
                                                                       settings.enabledFileTypes());
    }
};

} // namespace

FileManagerStatusSource &FileManagerStatusSource::shared()
{
    static DesktopFileManagerStatus instance;
    return instance;
}

} // namespace quillane
