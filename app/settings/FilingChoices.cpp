/*
 * Builds the translated help sentence for a folder detection method, using the given profile's
 * example folder name where it suits the method.
 */
#include "app/settings/FilingChoices.h"

#include "app/settings/IndustryProfile.h"

#include "Vellumcraft/TextUtils.h"

namespace quillane {

QString FolderDetectionMethod::explanation(const IndustryProfile &profile) const
{
    if (m_value == manual)
        return tr("Notes are filed in the folder you start from; parent folders aren't searched.");
    QString example = profile.parsingPattern.exampleInput;
    if (m_value == numericPrefix) {
        // Only an example that this method would find is any help.
        const QString first = text::graphemePrefix(example, 1);
        // An example starting with a letter gives way to the legal profile's; under anyParseable
        // the profile's own example is kept.
        if (!text::isAsciiDigitCharacter(first))
            example = IndustryProfile::legal().parsingPattern.exampleInput;
    }
    return tr("For example \u201C%1\u201D. Starting a note inside it, or in one of its subfolders, finds it.")
        .arg(example);
}

} // namespace quillane
