/*
 * Puts text into a QPlainTextEdit through setText and checks that text() gives the line breaks
 * back in their original form, though the document itself only knows blocks. One test covers
 * untouched text, the other edits made through a cursor afterwards.
 */
#include "VellumcraftUI/PlainTextDocument.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace quillane;
using namespace Qt::StringLiterals;

namespace {

using LineBreaks = PlainTextDocument::LineBreaks;

TEST(PlainTextDocument, TextComesBackAsItWasSet)
{
    const struct
    {
        QString text;
        QString asLineFeeds; // one position per position of the document
    } cases[] = {
        {u""_s, u""_s},
        {u"No\u00A0break\u202Fthin"_s, u"No\u00A0break\u202Fthin"_s},
        {u"a\u2029b"_s, u"a\nb"_s},
        {u"a\r\nb\rc\nd"_s, u"a\nb\nc\nd"_s},
        {u"a\u2028b\u0085c\u000Bd\u000Ce"_s, u"a\u2028b\u0085c\u000Bd\u000Ce"_s},
        {u"a\uFDD0b\uFDD1c"_s, u"a\nb\nc"_s},
        {u"\r\r\n\n\u2029"_s, u"\n\n\n\n"_s},
        {u"end\r"_s, u"end\n"_s},
        {QString::fromUtf16(u"nul\0inside", 10), QString::fromUtf16(u"nul\0inside", 10)},
    };
    // One editor serves all cases, so breaks remembered from an earlier text would show up here.
    QPlainTextEdit editor;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        PlainTextDocument::setText(&editor, c.text);
        EXPECT_EQ(PlainTextDocument::text(editor.document()), c.text);
        EXPECT_EQ(PlainTextDocument::text(editor.document(), LineBreaks::asLineFeeds), c.asLineFeeds);
    }
}

TEST(PlainTextDocument, ALineTypedSinceEndsWithALineFeed)
{
    QPlainTextEdit editor;
    PlainTextDocument::setText(&editor, u"one\r\ntwo\u2029three"_s);
    QTextCursor cursor(editor.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(u"four"_s);
    EXPECT_EQ(PlainTextDocument::text(editor.document()), u"one\r\ntwo\u2029three\nfour"_s);
    // Joining two lines removes the break between them, and the next one stays.
    cursor.setPosition(3);
    // Position 3 follows "one", and \r\n takes a single position there, so one deletion removes
    // both characters.
    cursor.deleteChar();
    EXPECT_EQ(PlainTextDocument::text(editor.document()), u"onetwo\u2029three\nfour"_s);
}

} // namespace
