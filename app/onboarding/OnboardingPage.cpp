/*
 * Supplies the fixed content of the guide's pages as a list built anew on each call. Only the
 * first page depends on the accent passed in; the others use literal colours. The titles are
 * translated during the call, so a list already made keeps its language.
 */
#include "app/onboarding/OnboardingPage.h"

namespace quillane {

QList<OnboardingPage> OnboardingPage::standardPages(const QColor &accent)
{
    QColor faded = accent;
    // The same accent at 70 % opacity, as the second colour of the first page.
    faded.setAlphaF(0.7);
    const QColor teal(0x30, 0xb0, 0xc7), cyan(0x32, 0xad, 0xe6), blue(0x00, 0x7a, 0xff), orange(0xff, 0x95, 0x00),
        yellow(0xff, 0xcc, 0x00), purple(0xaf, 0x52, 0xde), indigo(0x58, 0x56, 0xd6), green(0x34, 0xc7, 0x59),
        mint(0x00, 0xc7, 0xbe);
    // Each entry is filled by position: title, subtitle, symbol, colours, content. The order
    // matters beyond display, since OnboardingHeaderIcon draws its droplet effects for index 0.
    return {
        {tr("Welcome to Quillane"),
         tr("Create file notes in seconds, right where they belong."),
         QStringLiteral("drop"),
         {accent, faded},
         OnboardingContent::welcome},
        {tr("What's Your Industry?"),
         tr("Sets the labels in your notes and how folder names are read.\nYou can change it later in Settings."),
         QStringLiteral("building"),
         {teal, cyan},
         OnboardingContent::industrySelection},
        {tr("Your Details"),
         tr("The letterhead and paper size of every file note."),
         QStringLiteral("person"),
         {blue, teal},
         OnboardingContent::setupDetails},
        {tr("Matters Folder"),
         tr("Where the folder picker starts and matter search looks."),
         QStringLiteral("folder-new"),
         {orange, yellow},
         OnboardingContent::mattersFolder},
        {tr("Set Up the File Manager"),
         tr("Start a note from the folder you're working in."),
         QStringLiteral("extension"),
         {purple, indigo},
         OnboardingContent::finder},
        {tr("You're Ready"),
         tr("Three ways to start a note, from anywhere."),
         QStringLiteral("check"),
         {green, mint},
         OnboardingContent::ready},
    };
}

} // namespace quillane
