#pragma once

#include <QList>
#include <QString>

#include <optional>

// The styled text a PDF page is drawn from. The note body's Markdown parser produces it and the
// PDF drawing layer lays it out, so both speak one model; it lives on the ground floor because the
// note library may not reach into the drawing layer.
namespace quillane::pdf {

enum class FontFamily : quint8 {
    userInterface, // the desktop's user-interface font, resolved through fontconfig ("system-ui")
    monospaced,    // fontconfig's "monospace"
};

enum class FontWeight : quint8 { light, regular, medium, semibold, bold };

// A font as the page asks for it; the text engine turns it into a real face.
struct Font
{
    FontFamily family = FontFamily::userInterface;
    double size = 11; // points
    FontWeight weight = FontWeight::regular;
    bool italic = false;

    friend bool operator==(const Font &, const Font &) = default;
};

enum class TextAlignment : quint8 { natural, center };

// How a text that does not fit one line is shortened; anything but `none` keeps each paragraph to
// one line.
enum class Truncation : quint8 { none, tail, middle };

// Formatting of a whole paragraph; the value at a paragraph's first character applies.
struct ParagraphFormat
{
    double lineSpacing = 0;         // added below every line
    double firstLineHeadIndent = 0; // from the column's left edge
    double headIndent = 0;          // of every line after the first
    // One left tab stop, measured from the column's left edge, which is also the tab interval;
    // without one, tabs fall on the layout engine's default grid.
    std::optional<double> tabStop;
    TextAlignment alignment = TextAlignment::natural;
    Truncation truncation = Truncation::none;

    friend bool operator==(const ParagraphFormat &, const ParagraphFormat &) = default;
};

// What a line of a note body is, for its tag in the document structure and for page breaks. The
// layout itself ignores it.
enum class TextRole : quint8 { emptyLine, paragraph, heading1, heading2, heading3, listItem };

// Characters [start, start + length) of a text share a font, a grey, a paragraph format, and the
// role and block their line has in the document.
struct TextRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    Font font;
    double white = 0; // grey level of the ink, 0 black to 1 white; always opaque
    ParagraphFormat paragraph;
    std::optional<TextRole> role;
    // Paragraphs, lists and headings numbered from 0, so that pagination keeps a block's lines
    // together; empty lines and line feeds have none.
    std::optional<int> block;

    bool sameAttributes(const TextRun &o) const
    {
        return font == o.font && white == o.white && paragraph == o.paragraph && role == o.role && block == o.block;
    }
};

// Text with its runs, in character order, covering every character.
struct AttributedText
{
    QString text;
    QList<TextRun> runs;

    AttributedText() = default;
    AttributedText(const QString &text, const Font &font, double white, const ParagraphFormat &paragraph = {});

    // Appends with the given style and no role, joining the last run when its attributes are the same.
    void append(const QString &s, const Font &font, double white, const ParagraphFormat &paragraph);
    // Sets the role and block of characters [from, end of text).
    void setRoleAndBlock(qsizetype from, TextRole role, std::optional<int> block);
    bool isEmpty() const { return text.isEmpty(); }

    // The run holding a character; nullptr outside the text.
    const TextRun *runAt(qsizetype index) const;
    // The role and block of a character; absent outside the text or where none was set.
    std::optional<TextRole> roleAt(qsizetype index) const;
    std::optional<int> blockAt(qsizetype index) const;
};

} // namespace quillane::pdf
