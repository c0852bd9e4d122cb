#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace quillane {

// The guide's small symbols in one colour: the desktop's symbolic icons, tinted; the droplet of the
// welcome page is drawn here, as no icon theme has one. An unknown name gives an empty pixmap.
class OnboardingSymbol
{
public:
    OnboardingSymbol() = delete;
    // `name`: drop, building, person, folder-new, extension, check, document, folder, chevron,
    // keyboard, click, tray, power, pencil, close.
    static QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio = 1.0);
};

} // namespace quillane
