#pragma once

#include "VellumcraftUI/MarkdownEditing.h"

#include <QColor>
#include <QSyntaxHighlighter>

namespace quillane {

// Shows the body's Markdown: bold, italic and heading weights, dimmed markers. It styles one
// block (line) at a time, which gives the same runs as styling the whole text since no run
// crosses a line break, so a keystroke restyles only the line it changed. Formats live in the
// layout, not in the text, so styling never touches the undo history.
class MarkdownHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit MarkdownHighlighter(QTextDocument *document);

    // Colours of emphasis and heading markers (tertiary) and of list markers (secondary).
    void setMarkerColors(const QColor &listMarker, const QColor &marker);

    // The runs of a block, offsets within the block; kept from its last styling when its text
    // has not changed since.
    static QList<MarkdownEditing::StyleRun> runsOf(const QTextBlock &block);

    // How many blocks have been styled since the highlighter was made.
    qint64 restyledBlockCount() const { return m_restyledBlocks; }

protected:
    void highlightBlock(const QString &text) override;

private:
    void applyRuns(const QList<MarkdownEditing::StyleRun> &runs, qsizetype length);

    QColor m_listMarkerColor;
    QColor m_markerColor;
    qint64 m_restyledBlocks = 0;
};

} // namespace quillane
