// Feeds arbitrary text to the reader and writer that the template, snippet and letterhead editors
// share with the note body: what goes into the editor's document comes back unchanged, and read
// with line feeds it keeps one position for each position of the document.
#include "VellumcraftUI/PlainTextDocument.h"
#include "fuzz/FuzzCheck.h"

#include <QTextDocument>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace quillane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // UTF-16 as it comes, unpaired surrogates included: an editor may hold any of it.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size_t(text.size()) * 2);
    static QTextDocument *document = new QTextDocument;
    document->setPlainText(text);
    PlainTextDocument::rememberLineBreaks(document, text);
    check(PlainTextDocument::text(document) == text);
    const QString lineFeeds = PlainTextDocument::text(document, PlainTextDocument::LineBreaks::asLineFeeds);
    check(lineFeeds.size() == document->characterCount() - 1);
    return 0;
}
