#pragma once

#include "app/settings-window/LogoNormaliser.h"
#include "app/settings-window/SettingsPane.h"
#include "app/settings-window/SettingsServices.h"
#include "app/settings/FilingChoices.h"

#include <QList>
#include <QPair>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;

namespace quillane {

// The note format, the letterhead, the page and a live preview of the top of a PDF note.
class DocumentSettingsPane : public SettingsPane
{
    Q_OBJECT
public:
    // What the header preview shows, from the settings.
    struct HeaderPreview
    {
        bool showsLogo = false;
        double logoHeight = 0;
        QString firmName;         // empty: not shown
        QString letterheadDetail; // empty: not shown
        QList<QPair<QString, QString>> rows;
    };
    static HeaderPreview headerPreview(const AppSettings &settings);
    // The Format section's footer for the chosen format.
    static QString formatFooter(OutputFormat format);
    // The most lines the letterhead details field grows to before it scrolls.
    static constexpr int maxDetailsLines = 3;

    explicit DocumentSettingsPane(const SettingsServices &services, QWidget *parent = nullptr);
    ~DocumentSettingsPane() override;

    // Runs the file chooser and imports the chosen logo.
    void chooseLogo();
    // Reads, checks and scales the file on a worker, then stores the logo or shows the alert;
    // logoImportFinished tells which. False when another import is still running.
    bool importLogo(const QString &path);
    bool isImportingLogo() const { return m_importing; }

    QButtonGroup *formatGroup() const { return m_format; }
    QLabel *formatFooterLabel() const { return m_formatFooter; }
    QLineEdit *firmField() const { return m_firm; }
    QPlainTextEdit *detailsField() const { return m_details; }
    QLineEdit *authorField() const { return m_author; }
    QPushButton *removeLogoButton() const { return m_remove; }
    QPushButton *chooseLogoButton() const { return m_choose; }
    QWidget *logoSizeRow() const { return m_logoSizeRow; }
    QButtonGroup *logoSizeGroup() const { return m_logoSize; }
    QComboBox *marginsPicker() const { return m_margins; }
    QMessageBox *importAlert() const { return m_alert; }

signals:
    void logoImportFinished(bool stored);

private:
    void refresh();
    void fitDetailsHeight();
    void finishImport(const Result<QByteArray, LogoNormaliser::Failure> &logo);
    void showImportAlert(LogoNormaliser::Failure failure);

    SettingsServices m_services;
    AppSettings &m_settings;
    QButtonGroup *m_format;
    QLabel *m_formatFooter;
    QLineEdit *m_firm;
    QPlainTextEdit *m_details;
    QLineEdit *m_author;
    QLabel *m_thumbnail;
    QPushButton *m_remove;
    QPushButton *m_choose;
    QWidget *m_logoSizeRow;
    QButtonGroup *m_logoSize;
    QComboBox *m_paper;
    QComboBox *m_margins;
    QWidget *m_preview;
    QMessageBox *m_alert = nullptr;
    bool m_importing = false;
};

} // namespace quillane
