#include "app/settings/PageMarginsDisplay.h"

#include <QLocale>

#include <cmath>

namespace quillane {

QString PageMarginsDisplay::displayName(LayoutConstants::PageMargins margins, bool showMillimetres)
{
    using M = LayoutConstants::PageMargins;
    QString name;
    QString inches;
    switch (M::Value(margins)) {
    case M::narrow:
        name = QStringLiteral("Narrow (");
        inches = QStringLiteral("0.75");
        break;
    case M::standard:
        name = QStringLiteral("Standard (");
        inches = QStringLiteral("1");
        break;
    case M::wide:
        name = QStringLiteral("Wide (");
        inches = QStringLiteral("1.25");
        break;
    }
    if (!showMillimetres)
        return name + inches + QStringLiteral("\")");
    // std::round rounds halves away from zero.
    const long mm = std::lround(margins.points() / 72.0 * 25.4);
    return name + QString::number(mm) + QStringLiteral(" mm)");
}

bool PageMarginsDisplay::prefersMillimetres()
{
    return QLocale().measurementSystem() != QLocale::ImperialUSSystem;
}

} // namespace quillane
