#include "app/widgets/ShortcutText.h"

#include <QKeySequence>

namespace quillane {

QString ShortcutText::displayString(const QString &name, Qt::KeyboardModifiers flags)
{
    return displayParts(name, flags).join(QLatin1Char('+'));
}

QStringList ShortcutText::displayParts(const QString &name, Qt::KeyboardModifiers flags)
{
    // Qt names Ctrl, Alt and Shift as the desktop does (and in the user's language); the fourth it
    // calls Meta and puts first, where the desktop writes Super after the others.
    const Qt::KeyboardModifiers qtNamed = flags & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const QString withKey = QKeySequence(QKeyCombination(qtNamed, Qt::Key_A)).toString(QKeySequence::NativeText);
    QStringList parts = withKey.chopped(QKeySequence(Qt::Key_A).toString(QKeySequence::NativeText).size())
                            .split(QLatin1Char('+'), Qt::SkipEmptyParts);
    if (flags & Qt::MetaModifier)
        parts.append(tr("Super"));
    parts.append(name == QLatin1String(" ") ? QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText)
                                            : name.toUpper());
    return parts;
}

QString ShortcutText::displayString(QKeyCombination combination)
{
    return displayParts(combination).join(QLatin1Char('+'));
}

QStringList ShortcutText::displayParts(QKeyCombination combination)
{
    QStringList parts = displayParts(QString(), combination.keyboardModifiers());
    parts.last() = QKeySequence(combination.key()).toString(QKeySequence::NativeText);
    return parts;
}

} // namespace quillane
