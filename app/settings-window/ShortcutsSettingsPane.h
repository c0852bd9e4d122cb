#pragma once

#include "app/settings-window/SettingsPane.h"
#include "app/settings-window/SettingsServices.h"

#include <QKeyCombination>
#include <QList>
#include <QStringList>

class QLabel;
class QPushButton;

namespace quillane {

class ShortcutRecorder;
class StatusLabel;

// The global shortcut (recorded from the keyboard, reset or turned off) and the list of the note
// panel's own keys.
class ShortcutsSettingsPane : public SettingsPane
{
    Q_OBJECT
public:
    struct PanelKey
    {
        QStringList keys; // one cap each
        QString shortcut; // the same keys written as a shortcut, for screen readers
        QString description;
    };
    // A key of the list, written by the shortcut renderer as everywhere else.
    static PanelKey panelKey(QKeyCombination keys, const QString &description);
    // The note panel's keys as this pane lists them.
    static const QList<PanelKey> &panelKeys();
    // One row of that list: the key caps, then the description; one element for screen readers.
    static QWidget *panelKeyRow(const PanelKey &entry, QWidget *parent = nullptr);

    explicit ShortcutsSettingsPane(const SettingsServices &services, QWidget *parent = nullptr);
    ~ShortcutsSettingsPane() override;

    ShortcutRecorder &recorder() const { return *m_recorder; }
    QPushButton *shortcutButton() const { return m_shortcutButton; }
    QWidget *recordingGroup() const { return m_recordingGroup; }
    QPushButton *cancelButton() const { return m_cancel; }
    StatusLabel *hintLine() const { return m_hint; }
    StatusLabel *conflictWarning() const { return m_conflict; }
    QPushButton *turnOffButton() const { return m_turnOff; }
    QList<QWidget *> panelKeyRows() const { return m_panelKeyRows; }

protected:
    void paneDisappeared() override;

private:
    void refresh();

    SettingsServices m_services;
    ShortcutRecorder *m_recorder;
    QPushButton *m_shortcutButton;
    QWidget *m_recordingGroup;
    QPushButton *m_cancel;
    StatusLabel *m_hint;
    StatusLabel *m_conflict;
    QPushButton *m_turnOff;
    QPushButton *m_reset;
    QList<QWidget *> m_panelKeyRows;
};

} // namespace quillane
