// Feeds arbitrary text to the Markdown body parser the PDF writer reads every note body with. Any
// pasted text must parse, in time linear in its length, into styled text whose runs cover every
// character once, in order, with a role on every line.
#include "Vellumcraft/MarkdownBodyParser.h"

#include <cstdint>
#include <cstdlib>

using namespace quillane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<MarkdownParser::ParsedLine> lines = MarkdownParser::parse(text);
    for (const MarkdownParser::ParsedLine &line : lines) {
        for (const MarkdownParser::StyledSpan &span : line.spans) {
            if (span.text.isEmpty())
                std::abort();
        }
    }
    const pdf::Font base;
    const pdf::AttributedText styled = MarkdownParser::attributedString(
        lines, base, 0, 4, [](const QString &t, const pdf::Font &) { return 6.0 * double(t.size()); });
    qsizetype next = 0;
    for (const pdf::TextRun &run : styled.runs) {
        if (run.start != next || run.length <= 0)
            std::abort();
        next += run.length;
    }
    if (next != styled.text.size())
        std::abort();
    // Every line of the styled text carries its role at its first character.
    qsizetype lineStart = 0;
    while (lineStart < styled.text.size()) {
        if (styled.text[lineStart] != QLatin1Char('\n') && !styled.roleAt(lineStart))
            std::abort();
        const qsizetype feed = styled.text.indexOf(QLatin1Char('\n'), lineStart);
        if (feed < 0)
            break;
        lineStart = feed + 1;
    }
    return 0;
}
