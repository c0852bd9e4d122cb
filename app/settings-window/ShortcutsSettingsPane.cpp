/*
 * Builds the settings pane for the global shortcut, with a read-only list of the note panel's keys
 * below it. The constructor lays out the widgets once; from then on refresh decides which of the
 * changing ones are visible and what they say, reading the recorder, the settings and the manager
 * afresh. Button clicks go straight to the recorder, whose changes come back to refresh by signal,
 * as do those of the settings and the manager. A recording must not outlast the pane's time on
 * screen, so both paneDisappeared and the destructor stop it.
 */
#include "app/settings-window/ShortcutsSettingsPane.h"

#include "app/desktop/KeyboardShortcutManager.h"
#include "app/settings-window/GeneralSettingsPane.h"
#include "app/settings-window/SettingsForm.h"
#include "app/settings-window/ShortcutRecorder.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/ShortcutText.h"
#include "app/widgets/StatusLabel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillane {

namespace {

// One key cap: the key's text on a faint rounded plate.
class KeyCap : public QLabel
{
public:
    explicit KeyCap(const QString &text, QWidget *parent = nullptr) : QLabel(text, parent)
    {
        setAlignment(Qt::AlignCenter);
        // The minimum keeps a one-letter cap from shrinking to its glyph; longer texts widen it.
        setMinimumSize(24, 24);
        setContentsMargins(5, 0, 5, 0);
        QFont f = font();
        f.setWeight(QFont::Medium);
        setFont(f);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Plate and outline both derive from the palette's text colour, so the cap stays faint on
        // a light and a dark theme alike.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.06);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.25);
        p.setPen(QPen(line, 1));
        p.setBrush(fill);
        // Half a pixel in on each side puts the one-pixel line on pixel centres: a 24-pixel cap is
        // outlined from 0.5 to 23.5, and nothing is clipped at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        // QLabel opens its own painter on this widget, and two cannot be active on it at once.
        p.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

ShortcutsSettingsPane::PanelKey ShortcutsSettingsPane::panelKey(QKeyCombination keys, const QString &description)
{
    return {ShortcutText::displayParts(keys), ShortcutText::displayString(keys), description};
}

const QList<ShortcutsSettingsPane::PanelKey> &ShortcutsSettingsPane::panelKeys()
{
    // Ctrl with the digits 1 to 9, written as one key.
    const QString digits = QStringLiteral("1–9");
    // Built on the first call and kept until the application ends, so the texts are translated
    // once and the returned reference stays valid. The digits entry is filled by hand because a
    // QKeyCombination holds a single key and cannot stand for a range.
    static const QList<PanelKey> keys = {
        panelKey(QKeyCombination(Qt::ControlModifier, Qt::Key_Return), tr("Save note")),
        panelKey(Qt::Key_Escape, tr("Cancel and close")),
        panelKey(QKeyCombination(Qt::ControlModifier, Qt::Key_W), tr("Close (asks first if there is unsaved text)")),
        {ShortcutText::displayParts(digits, Qt::ControlModifier),
         ShortcutText::displayString(digits, Qt::ControlModifier), tr("Choose the first to ninth note type")},
        panelKey(QKeyCombination(Qt::ControlModifier, Qt::Key_D), tr("Edit the note's date and time")),
        panelKey(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_A),
                 tr("Go to Attendees, or With on a call")),
        panelKey(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F),
                 tr("Switch output format (PDF, Markdown, Both)")),
        panelKey(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S),
                 tr("Suggest a description and type (the assistant)")),
        panelKey(QKeyCombination(Qt::ShiftModifier, Qt::Key_Tab), tr("From the note back to Description")),
        panelKey(Qt::Key_F6, tr("To the note's toolbar (dictation, list, formatting guide) and back")),
        panelKey(QKeyCombination(Qt::ControlModifier, Qt::Key_B), tr("Bold")),
        panelKey(QKeyCombination(Qt::ControlModifier, Qt::Key_I), tr("Italic")),
        panelKey(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T), tr("Insert the current time")),
        panelKey(QKeyCombination(Qt::ControlModifier, Qt::Key_F), tr("Find in the note")),
    };
    return keys;
}

QWidget *ShortcutsSettingsPane::panelKeyRow(const PanelKey &entry, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *keysLayout = new QHBoxLayout(row);
    keysLayout->setContentsMargins(0, 0, 0, 0);
    auto *caps = new QWidget(row);
    // The same width for the caps of each row lines the descriptions up in a column; the stretch
    // below takes what the caps leave free.
    caps->setFixedWidth(128);
    auto *capsLayout = new QHBoxLayout(caps);
    capsLayout->setContentsMargins(0, 0, 0, 0);
    capsLayout->setSpacing(4);
    for (const QString &key : entry.keys)
        capsLayout->addWidget(new KeyCap(key, caps));
    capsLayout->addStretch(1);
    keysLayout->addWidget(caps);
    // Wrapped: a description wider than the window would widen the whole form past it, and the
    // shortcut's recorder at the form's right end would go out of sight, moving as its text changes.
    auto *description = new QLabel(entry.description, row);
    description->setWordWrap(true);
    keysLayout->addWidget(description, 1);
    row->setAccessibleName(entry.shortcut + QStringLiteral(": ") + entry.description);
    row->setFocusPolicy(Qt::NoFocus);
    return row;
}

// Both services.settings and services.shortcuts are dereferenced before the body runs, so neither
// may be null. The recorder is a child of the pane and is deleted with it.
ShortcutsSettingsPane::ShortcutsSettingsPane(const SettingsServices &services, QWidget *parent)
    : SettingsPane(parent)
    , m_services(services)
    , m_recorder(new ShortcutRecorder(*services.settings, *services.shortcuts, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    auto global = form->addSection(
        tr("Global Shortcut"),
        tr("Default: %1")
            .arg(ShortcutText::displayString(
                QString::fromLatin1(KeyboardShortcutManager::kDefaultKey),
                KeyboardShortcutManager::modifierFlags(KeyboardShortcutManager::kDefaultModifiers))));

    auto *recorderRow = new QWidget;
    auto *rowLayout = new QHBoxLayout(recorderRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new QLabel(tr("New File Note")));
    titles->addWidget(SettingsForm::caption(tr("Works from any app.")));
    rowLayout->addLayout(titles);
    rowLayout->addStretch(1);
    m_shortcutButton = new QPushButton;
    m_shortcutButton->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_shortcutButton->setMinimumWidth(64);
    m_shortcutButton->setAccessibleDescription(tr("Click to record a new keyboard shortcut"));
    connect(m_shortcutButton, &QPushButton::clicked, m_recorder, &ShortcutRecorder::startRecording);
    rowLayout->addWidget(m_shortcutButton);
    // Shares the row with the shortcut button; refresh shows one of the two, never both.
    m_recordingGroup = new QWidget;
    auto *recording = new QHBoxLayout(m_recordingGroup);
    recording->setContentsMargins(0, 0, 0, 0);
    recording->setSpacing(8);
    auto *press = new QLabel(tr("Press a shortcut…"));
    press->setForegroundRole(QPalette::PlaceholderText);
    press->setAccessibleName(tr("Recording keyboard shortcut"));
    press->setAccessibleDescription(tr("Press the key combination you want to use, or press Escape to cancel"));
    recording->addWidget(press);
    m_cancel = new QPushButton(tr("Cancel"));
    m_cancel->setAccessibleName(tr("Cancel recording"));
    // A click on Cancel still works during a recording, as the recorder filters key events and not
    // the mouse; the keyboard's way out is Escape.
    m_cancel->setFocusPolicy(Qt::NoFocus);
    connect(m_cancel, &QPushButton::clicked, m_recorder, &ShortcutRecorder::stopRecording);
    recording->addWidget(m_cancel);
    rowLayout->addWidget(m_recordingGroup);
    global.rows->addWidget(recorderRow);

    m_hint = new StatusLabel({}, StatusLabel::Kind::warning);
    global.rows->addWidget(m_hint);
    m_conflict = new StatusLabel(tr("Another app is using this shortcut. Choose a different one."),
                                 StatusLabel::Kind::warning);
    m_conflict->setAccessibleName(tr("Warning: another app is using this shortcut. Choose a different one."));
    global.rows->addWidget(m_conflict);

    m_turnOff = new QPushButton(tr("Turn Off"));
    m_turnOff->setToolTip(tr("Set the global shortcut to None"));
    m_turnOff->setAccessibleDescription(tr("Removes the global shortcut. New File Note stays in the tray menu."));
    connect(m_turnOff, &QPushButton::clicked, m_recorder, &ShortcutRecorder::turnOff);
    m_reset = new QPushButton(tr("Reset to Default"));
    // The default is spelled out in this text, so it has to change together with kDefaultKey and
    // kDefaultModifiers.
    m_reset->setAccessibleDescription(tr("Reset keyboard shortcut to Control Alt Super N"));
    connect(m_reset, &QPushButton::clicked, m_recorder, &ShortcutRecorder::resetToDefault);
    global.rows->addWidget(SettingsForm::trailingRow({m_turnOff, m_reset}));

    auto panel = form->addSection(tr("Panel Shortcuts"));
    for (const PanelKey &entry : panelKeys()) {
        QWidget *row = panelKeyRow(entry);
        panel.rows->addWidget(row);
        m_panelKeyRows.append(row);
    }

    // One action can fire several of these: an accepted key changes the settings, may change the
    // manager's status and emits the recorder's own signal. refresh works from the current state
    // alone, so repeated runs end in the same picture.
    connect(m_recorder, &ShortcutRecorder::changed, this, &ShortcutsSettingsPane::refresh);
    connect(services.settings, &AppSettings::changed, this, &ShortcutsSettingsPane::refresh);
    connect(services.shortcuts, &KeyboardShortcutManager::statusChanged, this, &ShortcutsSettingsPane::refresh);
    // No signal has come yet, and without this call the button and the recording group would both
    // start out visible.
    refresh();
}

ShortcutsSettingsPane::~ShortcutsSettingsPane()
{
    // End a recording while the pane is still whole: the recorder is deleted after this body,
    // and what it reports then must not reach the half-destroyed pane.
    disconnect(m_recorder, nullptr, this, nullptr);
    // With the recording over, the second stop in the recorder's own destructor returns at once.
    m_recorder->stopRecording();
}

void ShortcutsSettingsPane::refresh()
{
    const AppSettings &settings = *m_services.settings;
    const bool recording = m_recorder->isRecording();
    const QString text = GeneralSettingsPane::shortcutText(settings);
    m_shortcutButton->setText(text);
    m_shortcutButton->setAccessibleName(tr("Keyboard shortcut: %1").arg(text));
    m_shortcutButton->setVisible(!recording);
    m_recordingGroup->setVisible(recording);
    const auto hint = m_recorder->hint();
    m_hint->setText(hint.value_or(QString()));
    m_hint->setAccessibleName(hint ? tr("Shortcut not accepted: %1").arg(*hint) : QString());
    m_hint->setVisible(hint.has_value());
    // The warning needs an enabled shortcut and no recording under way: while one runs the
    // registration is released on purpose, and the status says nothing about other apps.
    m_conflict->setVisible(m_services.shortcuts->status() == KeyboardShortcutManager::Status::unavailable
                           && settings.globalShortcutEnabled() && !recording);
    // Reset to Default stays visible with the shortcut off, as it also turns the shortcut on
    // again.
    m_turnOff->setVisible(settings.globalShortcutEnabled());
}

void ShortcutsSettingsPane::paneDisappeared()
{
    // Closing the settings window only hides it, so the destructor may not run for a long time; a
    // recording left going would keep swallowing keys in the application's other windows.
    m_recorder->stopRecording();
}

} // namespace quillane
