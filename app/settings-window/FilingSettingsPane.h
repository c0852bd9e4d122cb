#pragma once

#include "app/desktop/FinderTarget.h"
#include "app/settings-window/SettingsPane.h"
#include "app/settings-window/SettingsServices.h"
#include "app/settings/IndustryProfile.h"
#include "app/storage/MattersFolderStatus.h"

#include <QMap>
#include <QStringList>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;

namespace quillane {

class FolderTestView;
class StatusLabel;

// How folder names are read and where notes go inside a matter, the matters folder, and the
// file-manager actions.
class FilingSettingsPane : public SettingsPane
{
    Q_OBJECT
public:
    // How long the matters folder's check may take before the pane says its mount doesn't answer;
    // an answer that comes later still replaces that.
    static constexpr qint64 mattersFolderAnswerMs = 3000;

    explicit FilingSettingsPane(const SettingsServices &services, QWidget *parent = nullptr);
    ~FilingSettingsPane() override;

    // --- Rules ------------------------------------------------------------------------------------
    // The names of a comma-separated list: pieces trimmed of spaces and tabs, empty ones dropped,
    // and names that can't be one folder below the matter ("..", "/" or NUL in them) dropped too.
    static QStringList parseSubfolderNames(const QString &text);
    // What the fallback field stores as it is typed: without "/", ":" and NUL.
    static QString filterFallbackName(const QString &typed);
    // What it stores when committed: trimmed, "Correspondence" when empty or unusable.
    static QString committedFallbackName(const QString &stored);
    // The text and kind a matters-folder status shows; absent status: not checked yet.
    static QPair<QString, int> mattersFolderState(const std::optional<MattersFolderStatus> &status);
    static QString profileSwitchMessage(const IndustryProfile &profile);

    // --- Operations ----------------------------------------------------------------------------
    void selectProfile(const IndustryProfile &profile);
    void confirmProfileSwitch();
    void cancelProfileSwitch();
    void commitSubfolderNames(bool reformat);
    void commitFallbackFolderName();
    void chooseMattersFolder();
    void refreshMattersFolderStatus();
    void refreshFileManagerStatus();
    void turnOnFileManagerActions();

    std::optional<IndustryProfile> pendingProfile() const { return m_pendingProfile; }
    std::optional<MattersFolderStatus> mattersFolderStatus() const { return m_mattersFolderStatus; }

    QComboBox *profilePicker() const { return m_profile; }
    QLabel *exampleValue() const { return m_example; }
    QLabel *explanation() const { return m_explanation; }
    FolderTestView *folderTest() const { return m_folderTest; }
    QLineEdit *subfolderField() const { return m_subfolders; }
    QLineEdit *fallbackField() const { return m_fallback; }
    QWidget *fallbackRow() const { return m_fallbackRow; }
    StatusLabel *mattersStatus() const { return m_mattersStatus; }
    QLabel *mattersPath() const { return m_mattersPath; }
    QPushButton *mattersButton() const { return m_mattersButton; }
    StatusLabel *actionsStatus() const { return m_actionsStatus; }
    QPushButton *turnOnButton() const { return m_turnOn; }
    StatusLabel *folderAccessStatus() const { return m_folderAccessStatus; }
    QCheckBox *newFileToggle() const { return m_newFile; }
    QList<QCheckBox *> fileTypeBoxes() const { return m_fileTypes; }
    QMessageBox *profileAlert() const { return m_alert; }
    QLabel *footerOf(int section) const { return m_footers.value(section); }
    QLabel *headerOf(int section) const { return m_headers.value(section); }

protected:
    void paneAppeared() override;
    void paneDisappeared() override;

private:
    void refresh();
    void applyProfile(const IndustryProfile &profile);
    void fillSubfolderText();
    QString term() const;
    QString pluralTerm() const;

    SettingsServices m_services;
    AppSettings &m_settings;
    std::optional<IndustryProfile> m_pendingProfile;
    QString m_grantedFolderPath;
    std::optional<MattersFolderStatus> m_mattersFolderStatus;
    bool m_actionsInstalled = false;
    FinderAutomationStatus m_folderAccess = FinderAutomationStatus::notDetermined;
    std::unique_ptr<PollTimer> m_timer;
    // The folder whose check is still out, and how long the pane waits for it.
    std::optional<QString> m_checkingPath;
    std::unique_ptr<OneShotTimer> m_mattersFolderWait;
    // Questions to the file manager are numbered; only the latest question's answer counts.
    quint64 m_actionsQuestion = 0;
    quint64 m_folderQuestion = 0;

    QMap<int, QLabel *> m_headers;
    QMap<int, QLabel *> m_footers;
    QComboBox *m_profile;
    QWidget *m_exampleRow;
    QLabel *m_example;
    QWidget *m_recognitionRows;
    QComboBox *m_detection;
    QLabel *m_detectionLabel;
    QLabel *m_explanation;
    QCheckBox *m_parsing;
    QLabel *m_parsingDescription;
    FolderTestView *m_folderTest;
    QComboBox *m_mode;
    QWidget *m_subfolderRow;
    QLineEdit *m_subfolders;
    QWidget *m_fallbackRow;
    QLineEdit *m_fallback;
    QWidget *m_mattersColumn;
    StatusLabel *m_mattersStatus;
    QLabel *m_mattersPath;
    QLabel *m_mattersNotSet;
    QPushButton *m_mattersButton;
    StatusLabel *m_actionsStatus;
    QLabel *m_actionsDescription;
    QPushButton *m_turnOn;
    StatusLabel *m_folderAccessStatus;
    QCheckBox *m_newFile;
    QList<QCheckBox *> m_fileTypes;
    QMessageBox *m_alert = nullptr;
};

} // namespace quillane
