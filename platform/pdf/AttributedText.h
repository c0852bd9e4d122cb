#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillane::pdf {

enum class FontFamily : quint8 {
    userInterface,  // the desktop's user-interface font, resolved through fontconfig ("system-ui")
    monospaced,     // fontconfig's "monospace"
};

enum class FontWeight : quint8 { light, regular, medium, semibold, bold };

// A font as the page asks for it; the text engine turns it into a real face.
struct Font
{
    FontFamily family = FontFamily::userInterface;
    double size = 11;  // points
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
    double lineSpacing = 0;          // added below every line
    double firstLineHeadIndent = 0;  // from the column's left edge
    double headIndent = 0;           // of every line after the first
    // One left tab stop, measured from the column's left edge; without one, tabs fall on the
    // layout engine's default grid.
    std::optional<double> tabStop;
    TextAlignment alignment = TextAlignment::natural;
    Truncation truncation = Truncation::none;

    friend bool operator==(const ParagraphFormat &, const ParagraphFormat &) = default;
};

// Characters [start, start + length) of a text share a font, a grey and a paragraph format.
struct TextRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    Font font;
    double white = 0;  // grey level of the ink, 0 black to 1 white; always opaque
    ParagraphFormat paragraph;
};

// Text with its runs, in character order, covering every character.
struct AttributedText
{
    QString text;
    QList<TextRun> runs;

    AttributedText() = default;
    AttributedText(const QString &text, const Font &font, double white, const ParagraphFormat &paragraph = {});

    // Appends with the given style, joining the last run when its style is the same.
    void append(const QString &s, const Font &font, double white, const ParagraphFormat &paragraph);
    bool isEmpty() const { return text.isEmpty(); }
};

} // namespace quillane::pdf
