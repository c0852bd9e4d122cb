#include "platform/desktop/PlasmaDesktopShortcuts.h"

#include <QFile>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcPlasmaShortcuts, "com.quillane.DesktopShortcuts", QtInfoMsg)

} // namespace

PlasmaDesktopShortcuts::PlasmaDesktopShortcuts(QString path) : m_path(std::move(path)) {}

QString PlasmaDesktopShortcuts::userFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/kglobalshortcutsrc");
}

QList<HotKeyCombination> PlasmaDesktopShortcuts::heldCombinations() const
{
    QList<HotKeyCombination> held;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCInfo(lcPlasmaShortcuts, "No Plasma shortcuts to check: %s", qUtf8Printable(file.errorString()));
        return held;
    }
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            qCInfo(lcPlasmaShortcuts, "Ignoring line %d of the Plasma shortcuts: not an entry", lineNumber);
            continue;
        }
        const QString action = line.left(equals);
        // The component's own name, not a shortcut.
        if (action == QLatin1String("_k_friendly_name"))
            continue;
        // Only the first field is in force; the second is the default the user may have replaced.
        const QString active = line.mid(equals + 1).section(QLatin1Char(','), 0, 0);
        if (active.isEmpty() || active == QLatin1String("none"))
            continue;
        for (const QString &shortcut : active.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
            if (shortcut == QLatin1String("none"))
                continue;
            const auto combination = parseShortcut(shortcut);
            if (!combination) {
                qCInfo(lcPlasmaShortcuts, "Ignoring line %d of the Plasma shortcuts: \"%s\" is not a shortcut",
                       lineNumber, qUtf8Printable(shortcut));
                continue;
            }
            if (combination->keysym != 0 && !held.contains(*combination))
                held.append(*combination);
        }
    }
    return held;
}

std::optional<HotKeyCombination> PlasmaDesktopShortcuts::parseShortcut(const QString &shortcut)
{
    const QKeySequence sequence = QKeySequence::fromString(shortcut, QKeySequence::PortableText);
    if (sequence.isEmpty())
        return std::nullopt;
    for (int i = 0; i < sequence.count(); ++i)
        if (sequence[i].key() == Qt::Key_unknown)
            return std::nullopt;
    HotKeyCombination combination;
    // A chord of several presses never takes a single combination away.
    if (sequence.count() > 1)
        return combination;
    const QKeyCombination pressed = sequence[0];
    const Qt::KeyboardModifiers flags = pressed.keyboardModifiers();
    if (flags & Qt::ControlModifier)
        combination.modifiers |= HotKeyModifier::Control;
    if (flags & Qt::AltModifier)
        combination.modifiers |= HotKeyModifier::Alt;
    if (flags & Qt::ShiftModifier)
        combination.modifiers |= HotKeyModifier::Shift;
    if (flags & Qt::MetaModifier)
        combination.modifiers |= HotKeyModifier::Super;
    const int key = pressed.key();
    // Qt's codes of the printable ASCII keys are their upper-case characters; X's keysyms the lower-case.
    if (key > 0x20 && key < 0x7f && !(flags & (Qt::KeypadModifier | Qt::GroupSwitchModifier)))
        combination.keysym = QChar(key).toLower().unicode();
    return combination;
}

} // namespace quillane
