/*
 * Turns key presses made anywhere in the application into a stored and registered global shortcut.
 * startRecording puts an event filter on the application object, the filter passes fresh presses
 * to handleKey, and handleKey either leaves a hint and waits for another key or stores the
 * combination and ends through stopRecording. m_recording guards both ends, so the filter is
 * installed and removed in pairs. Listeners learn of a new state through changed() and read it
 * back from isRecording and hint.
 */
#include "app/settings-window/ShortcutRecorder.h"

#include "app/desktop/KeyboardShortcutManager.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/ShortcutText.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace quillane {

namespace {
// Masking with these drops the keypad and group-switch flags, so Ctrl with the keypad's 5 is
// judged as plain Ctrl+5.
constexpr Qt::KeyboardModifiers kShortcutModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
                                                     | Qt::MetaModifier;
}

ShortcutRecorder::ShortcutRecorder(AppSettings &settings, KeyboardShortcutManager &manager, QObject *parent)
    : QObject(parent), m_settings(settings), m_manager(manager)
{
}

ShortcutRecorder::~ShortcutRecorder()
{
    // A recorder torn down mid-recording must not leave the application's keys swallowed or the
    // global shortcut released.
    stopRecording();
}

void ShortcutRecorder::startRecording()
{
    if (m_recording)
        return;
    m_recording = true;
    // stopRecording leaves the hint in place, so one from an earlier refused key is cleared here.
    m_hint.reset();
    m_manager.releaseRegistration();
    QCoreApplication::instance()->installEventFilter(this);
    emit changed();
}

void ShortcutRecorder::stopRecording()
{
    if (!m_recording)
        return;
    m_recording = false;
    QCoreApplication::instance()->removeEventFilter(this);
    // Configuring again with the callback the manager already holds undoes the release made in
    // startRecording; with no callback set the step is skipped.
    if (m_manager.onShortcutTriggered())
        m_manager.configure(m_manager.onShortcutTriggered());
    emit changed();
}

QString ShortcutRecorder::keyName(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(key)).toLower();
    // Qt's codes for printable ASCII equal the characters themselves, so 0x31 gives "1"; F1 lies
    // far above 0x7f and falls through to the empty string.
    if (key >= 0x20 && key < 0x7f)
        return QString(QChar(key)).toLower();
    return {};
}

bool ShortcutRecorder::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

void ShortcutRecorder::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!m_recording)
        return;
    if (key == Qt::Key_Escape) {
        stopRecording();
        return;
    }
    if (isModifierKey(key))
        return;
    const Qt::KeyboardModifiers flags = modifiers & kShortcutModifiers;
    // The key itself, not what Shift makes of it: Shift+1 arrives as "!" on the common layouts.
    QString name = keyName(key);
    if (flags & Qt::ShiftModifier) {
        // The index in this string is the digit: "!" is found at 1 and becomes "1", ")" is found
        // at 0 and becomes "0".
        static const QString shiftedDigits = QStringLiteral(")!@#$%^&*(");
        if (const qsizetype digit = name.size() == 1 ? shiftedDigits.indexOf(name) : -1; digit >= 0)
            name = QString::number(digit);
    }
    // Shift alone does not count: Shift+A is refused here, while Ctrl+Shift+A goes on to the next
    // check.
    if (!(flags & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        setHint(tr("Shortcut must include Ctrl, Alt or Super."));
        return;
    }
    if (m_manager.isReservedShortcut(name, flags)) {
        setHint(tr("%1 is reserved by the desktop — choose another shortcut.")
                    .arg(ShortcutText::displayString(name, flags)));
        return;
    }
    const QString first = name.left(1);
    if (first.isEmpty() || !KeyboardShortcutManager::keyNamed(first)) {
        setHint(tr("Use a letter (A–Z) or number key."));
        return;
    }
    const int mask = KeyboardShortcutManager::modifierBitmask(flags);
    m_settings.setKeyboardShortcutKey(first);
    m_settings.setKeyboardShortcutModifiers(mask);
    m_settings.setGlobalShortcutEnabled(true);
    m_manager.updateShortcut(first, mask);
    m_hint.reset();
    stopRecording();
    emit changed();
}

void ShortcutRecorder::turnOff()
{
    stopRecording();
    m_settings.setGlobalShortcutEnabled(false);
    // stopRecording may just have registered the shortcut again, so it is released here once more.
    m_manager.releaseRegistration();
    // With the shortcut off the manager drops its registration and reports `disabled`.
    m_manager.updateShortcut(m_settings.keyboardShortcutKey(), m_settings.keyboardShortcutModifiers());
    emit changed();
}

void ShortcutRecorder::resetToDefault()
{
    m_settings.setKeyboardShortcutKey(QString::fromLatin1(KeyboardShortcutManager::kDefaultKey));
    m_settings.setKeyboardShortcutModifiers(KeyboardShortcutManager::kDefaultModifiers);
    m_settings.setGlobalShortcutEnabled(true);
    // During a recording the default is only stored: registering it now would let Ctrl+Alt+Super+N start a
    // note while the user is still typing a combination. The end of the recording registers it.
    if (!m_recording)
        m_manager.updateShortcut(QString::fromLatin1(KeyboardShortcutManager::kDefaultKey),
                                 KeyboardShortcutManager::kDefaultModifiers);
    emit changed();
}

void ShortcutRecorder::setHint(std::optional<QString> hint)
{
    m_hint = std::move(hint);
    emit changed();
}

bool ShortcutRecorder::eventFilter(QObject *watched, QEvent *event)
{
    if (m_recording && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        keyEvent->accept();
        // The override query is swallowed but not handled, or one press would count twice;
        // auto-repeats of a held key are dropped the same way.
        if (event->type() == QEvent::KeyPress && !keyEvent->isAutoRepeat())
            handleKey(keyEvent->key(), keyEvent->modifiers());
        // True even if handleKey has just ended the recording, so the Escape that cancels it does
        // not also reach the focused widget.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quillane
