/*
 * Grows a text together with its runs, so that each added piece either lengthens the last run or
 * opens a new one.
 */
#include "platform/pdf/AttributedText.h"

namespace quillane::pdf {

AttributedText::AttributedText(const QString &s, const Font &font, double white, const ParagraphFormat &paragraph)
{
    append(s, font, white, paragraph);
}

void AttributedText::append(const QString &s, const Font &font, double white, const ParagraphFormat &paragraph)
{
    if (s.isEmpty())
        return;
    if (!runs.isEmpty()) {
        TextRun &last = runs.last();
        if (last.font == font && last.white == white && last.paragraph == paragraph) {
            last.length += s.size();
            text += s;
            return;
        }
    }
    // The run starts at the text's old length, so it is made before the text grows.
    runs.append(TextRun{text.size(), s.size(), font, white, paragraph});
    text += s;
}

} // namespace quillane::pdf
