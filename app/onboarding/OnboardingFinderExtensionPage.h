#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace quillane {

class OnboardingBox;
class OnboardingView;
class StatusLabel;

// The fifth page: the file-manager actions ("New File Note" in the right-click menu), turned on
// here and watched every 2 seconds until they are in place, and whether the shortcut and the tray
// menu can learn the folder open in the file manager. Nothing to allow: Linux asks nothing.
class OnboardingFinderExtensionPage : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingFinderExtensionPage(OnboardingView &view, QWidget *parent = nullptr);
    ~OnboardingFinderExtensionPage() override;

    bool showsMenuPicture() const;
    StatusLabel *actionsStatus() const { return m_actionsStatus; }
    QPushButton *turnOnButton() const { return m_turnOn; }
    StatusLabel *folderStatus() const { return m_folderStatus; }
    QLabel *folderDescription() const { return m_folderDescription; }

private:
    void refresh(bool animated);

    QPointer<OnboardingView> m_view;
    QWidget *m_picture;
    OnboardingBox *m_actionsCard;
    OnboardingBox *m_folderCard;
    StatusLabel *m_actionsStatus;
    QLabel *m_actionsDescription;
    QPushButton *m_turnOn;
    StatusLabel *m_folderStatus;
    QLabel *m_folderDescription;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace quillane
