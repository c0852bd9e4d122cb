// Feeds arbitrary bytes to the readers of the desktop's own shortcuts: as the contents of Plasma's
// shortcut file, and line by line as GNOME accelerators. Whatever they read is a combination the
// shortcut could clash with: a lower-case printable ASCII keysym (or 0, a key never ours), listed once.
#include "fuzz/FuzzCheck.h"
#include "platform/desktop/GnomeDesktopShortcuts.h"
#include "platform/desktop/PlasmaDesktopShortcuts.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

using namespace quillane;

namespace {

void checkCombination(const HotKeyCombination &combination)
{
    check(combination.keysym == 0 || (combination.keysym >= 0x20 && combination.keysym < 0x7f));
    check(!(combination.keysym >= 'A' && combination.keysym <= 'Z'));
    check(combination.modifiers.toInt() <= 15);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray contents(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<HotKeyCombination> held = PlasmaDesktopShortcuts::parseContents(contents);
    for (qsizetype i = 0; i < held.size(); ++i) {
        checkCombination(held.at(i));
        check(held.at(i).keysym != 0);
        check(held.indexOf(held.at(i)) == i);
    }
    for (const QByteArray &line : contents.split('\n')) {
        if (const auto combination = GnomeDesktopShortcuts::parseAccelerator(QString::fromUtf8(line)))
            checkCombination(*combination);
        for (const QString &item : PlasmaDesktopShortcuts::entryValue(line))
            if (const auto combination = PlasmaDesktopShortcuts::parseShortcut(item))
                checkCombination(*combination);
    }
    return 0;
}
