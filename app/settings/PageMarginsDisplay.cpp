/*
 * Builds the label of a page margin from a translated name and a size, and tells from the default
 * locale which unit suits the user.
 */
#include "app/settings/PageMarginsDisplay.h"

#include <QLocale>

#include <cmath>

namespace quillane {

QString PageMarginsDisplay::displayName(LayoutConstants::PageMargins margins, bool showMillimetres)
{
    using M = LayoutConstants::PageMargins;
    QString name;
    QString inches;
    // The inch texts are fixed here while the millimetres come from points(), so a changed margin
    // size needs its text changed too.
    switch (M::Value(margins)) {
    case M::narrow:
        name = tr("Narrow");
        inches = QStringLiteral("0.75");
        break;
    case M::standard:
        name = tr("Standard");
        inches = QStringLiteral("1");
        break;
    case M::wide:
        name = tr("Wide");
        inches = QStringLiteral("1.25");
        break;
    }
    if (!showMillimetres)
        return tr("%1 (%2\")").arg(name, inches);
    // std::round rounds halves away from zero.
    const long mm = std::lround(margins.points() / 72.0 * 25.4);
    // At 72 points to the inch, 72 points make 25.4 mm, shown as 25.
    return tr("%1 (%2 mm)").arg(name, QString::number(mm));
}

bool PageMarginsDisplay::prefersMillimetres()
{
    return QLocale().measurementSystem() != QLocale::ImperialUSSystem;
}

} // namespace quillane
