#pragma once

#include "app/onboarding/OnboardingContent.h"

#include <QColor>
#include <QCoreApplication>
#include <QList>
#include <QString>

namespace quillane {

// One page of the welcome guide: its header and which body it shows.
struct OnboardingPage
{
    QString title;
    QString subtitle;           // may hold a line break
    QString icon;               // a symbol name of OnboardingSymbol
    QList<QColor> iconGradient; // never empty; the guide uses the first colour
    OnboardingContent content;

    // The six pages in the order the guide shows them; `accent` is the desktop's accent colour.
    static QList<OnboardingPage> standardPages(const QColor &accent);

    Q_DECLARE_TR_FUNCTIONS(OnboardingPage)
};

} // namespace quillane
