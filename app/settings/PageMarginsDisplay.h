#pragma once

#include "Vellumcraft/LayoutConstants.h"

#include <QCoreApplication>
#include <QString>

namespace quillane {

// How the settings window names the page margins: in inches, or in millimetres for regions
// that measure in metric.
class PageMarginsDisplay
{
    Q_DECLARE_TR_FUNCTIONS(PageMarginsDisplay)

public:
    PageMarginsDisplay() = delete;

    // "Standard (1\")" or "Standard (25 mm)".
    static QString displayName(LayoutConstants::PageMargins margins, bool showMillimetres);
    // True unless the current locale measures in the US system.
    static bool prefersMillimetres();
};

} // namespace quillane
