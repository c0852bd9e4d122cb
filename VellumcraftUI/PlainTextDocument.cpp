#include "VellumcraftUI/PlainTextDocument.h"

#include "Vellumcraft/NoteFieldRules.h"

#include <QTextBlock>
#include <QTextDocument>

#include <optional>

namespace quillane {

namespace {

// A paragraph's line break is kept in its block's user state: -1 (the state of a new block) is a
// line feed, any other a code below. No highlighter of an editor that reads through here sets it.
constexpr int kLineFeed = -1;
constexpr int kCarriageReturnLineFeed = 0x110000; // above every code point

// The line break at `at` in the way the document splits a plain text into paragraphs, and its
// length; none when the character there does not end a paragraph.
std::optional<std::pair<int, qsizetype>> lineBreakAt(const QString &text, qsizetype at)
{
    const char16_t c = text.at(at).unicode();
    if (c == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n')
        return std::pair{kCarriageReturnLineFeed, qsizetype(2)};
    if (c == u'\n')
        return std::pair{kLineFeed, qsizetype(1)};
    // A lone carriage return, U+2029, and the frame marks U+FDD0 and U+FDD1, which in plain text
    // end a paragraph too.
    if (NoteFieldRules::isBodyLineBreak(text.at(at)))
        return std::pair{int(c), qsizetype(1)};
    return std::nullopt;
}

QString lineBreakText(int state)
{
    if (state == kCarriageReturnLineFeed)
        return QStringLiteral("\r\n");
    if (state <= 0 || state > 0xFFFF)
        return QStringLiteral("\n");
    return QString(QChar(char16_t(state)));
}

} // namespace

void PlainTextDocument::rememberLineBreaks(QTextDocument *document, const QString &text)
{
    QList<int> breaks;
    for (qsizetype at = 0; at < text.size();) {
        if (const auto lineBreak = lineBreakAt(text, at)) {
            breaks.append(lineBreak->first);
            at += lineBreak->second;
        } else {
            ++at;
        }
    }
    // A document that split the text otherwise is left with line feeds rather than wrong breaks.
    if (breaks.size() != document->blockCount() - 1)
        return;
    QTextBlock block = document->firstBlock();
    for (int lineBreak : breaks) {
        block.setUserState(lineBreak);
        block = block.next();
    }
}

QString PlainTextDocument::text(const QTextDocument *document, LineBreaks lineBreaks)
{
    QString text;
    text.reserve(document->characterCount());
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        text += block.text();
        if (block.next().isValid())
            text += lineBreaks == LineBreaks::asWritten ? lineBreakText(block.userState()) : QStringLiteral("\n");
    }
    return text;
}

} // namespace quillane
