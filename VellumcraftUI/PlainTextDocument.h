#pragma once

#include <QString>

class QTextDocument;

namespace quillane {

// Plain text held by a text document, read back as it was written. A document keeps the text's
// paragraphs apart but not the line break that ended each one: a carriage return, CR LF and
// U+2029 all come back as a line feed, and its own plain-text reader turns no-break spaces into
// blanks and U+2028 into a line feed as well. An editor that stores what it shows reads through
// here, so that text saved without an edit is the text that was there.
class PlainTextDocument
{
public:
    enum class LineBreaks {
        asWritten,   // each paragraph's own line break; a line feed after one typed since
        asLineFeeds, // every one a line feed: one position of the text per position of the document
    };

    // Gives the editor (a QTextEdit or QPlainTextEdit) the text, remembering its line breaks.
    template <typename Editor>
    static void setText(Editor *editor, const QString &text)
    {
        editor->setPlainText(text);
        rememberLineBreaks(editor->document(), text);
    }
    // Remembers the line break after each paragraph of `text`, which the document was just set to.
    static void rememberLineBreaks(QTextDocument *document, const QString &text);

    // The text: paragraphs joined by their line breaks, every other character as it is held.
    static QString text(const QTextDocument *document, LineBreaks lineBreaks = LineBreaks::asWritten);
};

} // namespace quillane
