#pragma once

#include "app/settings-window/SettingsServices.h"
#include "app/settings/IndustryProfile.h"
#include "app/settings/MatterContextResolver.h"
#include "app/storage/FolderTest.h"
#include "platform/core/Clock.h"
#include "platform/core/TimerFactory.h"
#include "platform/desktop/AccessibilitySettings.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace quillane {

class AppSettings;
class OpacityFade;
class StatusLabel;

// Shows what the active profile makes of one of the user's folders: chosen with a dialog or
// dropped on the view, resolved the way a new note's folder is, and described by FolderTest.
// Writes nothing. The result follows later changes of the filing settings.
class FolderTestView : public QWidget
{
    Q_OBJECT
public:
    // The result block fades in on `timers` and `clock`, at once under the desktop's Reduce Motion.
    FolderTestView(QString buttonTitle, QString prompt, AppSettings &settings, const SettingsFileChooser &chooser,
                   QWidget *parent = nullptr, TimerFactory &timers = TimerFactory::system(),
                   Clock &clock = Clock::system(),
                   AccessibilitySettings &accessibility = AccessibilitySettings::system());
    ~FolderTestView() override;

    std::optional<QUrl> testedFolder() const { return m_testedFolder; }
    std::optional<FolderTest::Result> result() const { return m_result; }
    bool isTesting() const { return m_isTesting; }

    void chooseFolder();
    // True when one of the URLs (the first local file or folder) was taken.
    bool handleDrop(const QList<QUrl> &urls);
    void runTest(const QUrl &url);

    // Resolves a folder and answers on the main thread; MatterContextResolver::resolveAsync unless
    // replaced (tests answer in the order they choose).
    using Resolver = std::function<void(const QUrl &, const MatterContextResolver::Configuration &,
                                        std::function<void(std::optional<MatterContext>)>)>;
    void setResolver(Resolver resolver) { m_resolver = std::move(resolver); }

    // The outcome for a resolved context, or for an item that could not be opened.
    static FolderTest::Result outcome(const std::optional<MatterContext> &context, const QUrl &url,
                                      const MatterContextResolver::Configuration &configuration,
                                      const IndustryProfile &profile, const FolderTest::Labels &labels);

    QLabel *statusLabel() const { return m_status; }
    QPushButton *button() const { return m_button; }
    QWidget *resultBlock() const { return m_resultBlock; }
    const OpacityFade &resultFade() const { return *m_resultFade; }
    StatusLabel *headline() const { return m_headline; }
    QLabel *detailLabel() const { return m_detail; }
    // The field rows as (label, value) pairs, in order.
    QList<QPair<QString, QString>> shownFields() const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void finishTest(quint64 sequence, const std::optional<MatterContext> &context, const QUrl &url,
                    const MatterContextResolver::Configuration &configuration, const IndustryProfile &profile,
                    const FolderTest::Labels &labels);
    void settingsChanged();
    void setDropTargeted(bool targeted);
    void refresh();

    QString m_buttonTitle;
    QString m_prompt;
    AppSettings &m_settings;
    SettingsFileChooser m_chooser;
    Resolver m_resolver;
    std::optional<QUrl> m_testedFolder;
    std::optional<FolderTest::Result> m_result;
    bool m_isTesting = false;
    bool m_isDropTargeted = false;
    // Each test gets the next number; only the answer of the latest test is shown, so an answer
    // made under settings since changed can't replace a newer one.
    quint64 m_sequence = 0;
    MatterContextResolver::Configuration m_watchedConfiguration;
    IndustryProfile m_watchedProfile;

    QLabel *m_status;
    QProgressBar *m_spinner;
    QPushButton *m_button;
    QWidget *m_resultBlock;
    StatusLabel *m_headline;
    QWidget *m_fieldsBox;
    QGridLayout *m_fields;
    QLabel *m_detail;
    std::unique_ptr<OpacityFade> m_resultFade;
};

} // namespace quillane
