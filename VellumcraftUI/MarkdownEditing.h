#pragma once

#include <QList>
#include <QString>

#include <optional>

// The pure core of the note body editor: which stretches of the body to style, and how the
// bold, italic, list and Return commands change the text and selection. Positions and lengths
// are UTF-16 code units, as the text widgets count them, so the results apply to a text
// document without conversion.
namespace quillane::MarkdownEditing {

// A location and a length in UTF-16 code units; a length of 0 is a caret.
struct Range
{
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    friend bool operator==(const Range &, const Range &) = default;
};

enum class RunKind { bold, italic, boldItalic, marker, listMarker, heading };

struct StyleRun
{
    Range range;
    RunKind kind = RunKind::marker;
    friend bool operator==(const StyleRun &, const StyleRun &) = default;
};

// A replacement for the whole text together with the selection to set afterwards.
struct Edit
{
    QString text;
    Range selection;
    friend bool operator==(const Edit &, const Edit &) = default;
};

struct CaretStyle
{
    bool bold = false;
    bool italic = false;
    friend bool operator==(const CaretStyle &, const CaretStyle &) = default;
};

// Emphasis runs first (bold italic, bold, italic; each with its two marker runs), then list
// markers, then headings. Later runs may overlap emphasis; apply them in list order.
QList<StyleRun> styleRuns(const QString &text);

// The style of the first emphasis run holding the location, both ends included.
CaretStyle caretStyle(const QList<StyleRun> &runs, qsizetype location);

// markerWidth is 2 for bold, 1 for italic.
Edit toggleEmphasis(const QString &text, Range selection, int markerWidth);

// Adds "- " to every line of the selection, or removes the bullets when all of them have one.
Edit toggleList(const QString &text, Range selection);

// What Return does inside a list item; nothing when Return should behave as usual.
std::optional<Edit> listContinuation(const QString &text, Range selection);

} // namespace quillane::MarkdownEditing
