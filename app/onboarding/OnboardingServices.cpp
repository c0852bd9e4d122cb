/*
 * Supplies the guide's default connections to the outside: shared settings, system timers, folder
 * dialogs, the bookmark store, screen-reader alerts and the question before a profile switch.
 * standard() fills a plain struct of pointers and callbacks, and whoever takes it adds the
 * remaining callbacks before the guide starts. The dialogs block until answered, so their callers
 * get the result as a return value.
 */
#include "app/onboarding/OnboardingServices.h"

#include "app/settings/AppSettings.h"
#include "app/storage/BookmarkStore.h"
#include "app/widgets/FolderDialogKeeper.h"
#include "platform/core/TimerFactory.h"
#include "platform/desktop/AccessibilitySettings.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace quillane {

QString OnboardingServices::profileSwitchTitle()
{
    return tr("Switch Industry Profile?");
}

QString OnboardingServices::profileSwitchMessage(const IndustryProfile &profile)
{
    return tr("Switching to %1 replaces your folder detection, save location and subfolder "
              "settings with the profile's defaults.")
        .arg(profile.name);
}

// The pointers refer to shared objects that the struct does not own. The clock stays null, which
// stands for the system's.
OnboardingServices OnboardingServices::standard()
{
    OnboardingServices services;
    services.settings = &AppSettings::shared();
    services.accessibility = &AccessibilitySettings::system();
    services.timers = &TimerFactory::system();
    services.chooseFolder = [](QWidget *parent, const FolderRequest &request) -> std::optional<QString> {
        // Not the program's working folder, which means nothing to the user.
        const std::optional<QUrl> chosen = FolderDialogKeeper::shared().choose(
            parent, {request.startFolder, QDir::homePath()}, [&request](QFileDialog &dialog) {
                dialog.setWindowTitle(request.title);
                dialog.setLabelText(QFileDialog::Accept, request.prompt);
                dialog.setAccessibleDescription(request.message);
                dialog.setToolTip(request.message);
            });
        if (!chosen)
            return std::nullopt;
        // toLocalFile gives an empty string for a URL that is not a local file; the view treats an
        // empty path like a cancelled dialog.
        return chosen->toLocalFile();
    };
    services.saveMattersRoot = [](const QUrl &folder) { return BookmarkStore::shared().saveMattersRoot(folder); };
    services.announce = [](QWidget *source, const QString &text) {
        if (!source)
            return;
        // Screen readers speak an alert's name; the source carries the text only while it is raised.
        const QString before = source->accessibleName();
        source->setAccessibleName(text);
        // The alert is sent while the source bears the text, so the old name may come back only
        // after the update call.
        QAccessibleEvent event(source, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
        source->setAccessibleName(before);
    };
    services.confirmProfileSwitch = [](QWidget *parent, const IndustryProfile &profile) {
        QMessageBox box(QMessageBox::Question, profileSwitchTitle(), profileSwitchMessage(profile),
                        QMessageBox::NoButton, parent);
        // Takes the place of the text given to the constructor: the short question stands first
        // and the consequences go beneath it.
        box.setText(profileSwitchTitle());
        box.setInformativeText(profileSwitchMessage(profile));
        QPushButton *switchButton = box.addButton(tr("Switch"), QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(switchButton);
        box.exec();
        // Cancel, Escape and closing the box all leave a different button or none, so they count
        // as no.
        return box.clickedButton() == switchButton;
    };
    return services;
}

} // namespace quillane
