// Feeds arbitrary UTF-16 to the finder of the words spelling checks in a body line, with the line's
// own Markdown runs. Any line, broken characters and all, must give words in order, inside the line,
// apart from each other, and never a Markdown marker, an address or a piece of one.
#include "VellumcraftUI/MarkdownEditing.h"
#include "VellumcraftUI/SpellingWords.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>

using namespace quillane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Raw code units, so that unpaired surrogates reach the finder as pasted fragments do.
    QString line(qsizetype(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < line.size(); ++i)
        line[i] = QChar(char16_t(data[2 * i] | (data[2 * i + 1] << 8)));
    const QList<MarkdownEditing::StyleRun> runs = MarkdownEditing::styleRuns(line);
    qsizetype previousEnd = 0;
    for (const MarkdownEditing::Range &word : SpellingWords::checkable(line, runs)) {
        check(word.location >= previousEnd && word.length >= 2 && word.end() <= line.size());
        previousEnd = word.end();
        for (qsizetype i = word.location; i < word.end(); ++i) {
            const QChar c = line.at(i);
            check(!c.isSurrogate() && !c.isDigit() && c != u'@' && c != u'/' && c != u':');
        }
        for (const MarkdownEditing::StyleRun &run : runs) {
            if (run.kind == MarkdownEditing::RunKind::marker || run.kind == MarkdownEditing::RunKind::listMarker)
                check(run.range.end() <= word.location || run.range.location >= word.end());
        }
    }
    return 0;
}
