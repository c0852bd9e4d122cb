/*
 * Turns each speech result into one replacement in the body and moves the span past it. Calls to
 * step must follow the order of the results, each with the text as the previous replacement left
 * it, because positions are counted from lengths stored by earlier calls.
 */
#include "app/assistant/DictationSpan.h"

#include <algorithm>

namespace quillane {

namespace {

bool isSpaceOrBreak(QChar c)
{
    return c.isSpace();
}

} // namespace

QString DictationSpan::spacedInsertion(const QString &text, std::optional<QChar> before)
{
    qsizetype lead = 0;
    while (lead < text.size() && isSpaceOrBreak(text.at(lead)))
        ++lead;
    const QString trimmed = text.mid(lead);
    if (!before)
        return trimmed;
    if (before->isSurrogate())
        return trimmed;
    if (isSpaceOrBreak(*before))
        return trimmed;
    if (lead > 0)
        return text;
    static const QString closing = QStringLiteral(".,;:!?)]}\u2019\u201D");
    if (!trimmed.isEmpty() && closing.contains(trimmed.at(0)))
        return trimmed;
    static const QString opening = QStringLiteral("([{\u2018\u201C/-");
    if (opening.contains(*before))
        return trimmed;
    return QLatin1Char(' ') + trimmed;
}

DictationSpan::Step DictationSpan::step(const QString &text, bool isFinal, const QString &currentText)
{
    const qsizetype length = currentText.size();
    const qsizetype position = std::min(length, anchor + finalLength);
    const qsizetype room = length - position;
    Step s;
    s.replacement = text.isEmpty() ? text
                                   : spacedInsertion(text, position > 0 ? std::optional(currentText.at(position - 1))
                                                                        : std::nullopt);
    s.location = position;
    s.length = std::max<qsizetype>(0, std::min(room, volatileLength));
    // The lengths count an added space too. With anchor 5 after "Hello", a provisional "wor"
    // inserts " wor" and leaves volatileLength 4; a final "world" then replaces those 4 units with
    // " world", and finalLength becomes 6.
    const qsizetype n = s.replacement.size();
    if (isFinal) {
        finalLength += n;
        volatileLength = 0;
    } else {
        volatileLength = n;
    }
    return s;
}

} // namespace quillane
