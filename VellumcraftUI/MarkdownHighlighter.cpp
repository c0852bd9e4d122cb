#include "VellumcraftUI/MarkdownHighlighter.h"

#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace quillane {

using namespace MarkdownEditing;

namespace {

// The runs of a block's text as last styled, so a caret move needs no new scan and a
// composition can keep the styling it started with.
struct BlockRuns : QTextBlockUserData
{
    QString text;
    QList<StyleRun> runs;
};

enum FontStyle : quint8 { plain = 0, boldFont = 1, italicFont = 2 };
enum class Tone : quint8 { normal, listMarker, marker };

struct CharStyle
{
    quint8 font = plain;
    Tone tone = Tone::normal;
    bool operator==(const CharStyle &) const = default;
};

} // namespace

MarkdownHighlighter::MarkdownHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

void MarkdownHighlighter::setMarkerColors(const QColor &listMarker, const QColor &marker)
{
    if (listMarker == m_listMarkerColor && marker == m_markerColor)
        return;
    m_listMarkerColor = listMarker;
    m_markerColor = marker;
    if (document())
        rehighlight();
}

QList<StyleRun> MarkdownHighlighter::runsOf(const QTextBlock &block)
{
    const QString text = block.text();
    if (const auto *cached = dynamic_cast<const BlockRuns *>(block.userData()); cached && cached->text == text)
        return cached->runs;
    return styleRuns(text);
}

void MarkdownHighlighter::highlightBlock(const QString &text)
{
    ++m_restyledBlocks;
    auto *cached = static_cast<BlockRuns *>(currentBlockUserData());
    const QTextLayout *layout = currentBlock().layout();
    if (layout && !layout->preeditAreaText().isEmpty()) {
        // An input method is composing in this line: keep the styling the line had, so nothing
        // shifts or changes weight under the composition. It is restyled when the text is committed.
        if (cached)
            applyRuns(cached->runs, text.size());
        return;
    }
    if (!cached) {
        cached = new BlockRuns;
        setCurrentBlockUserData(cached);
    }
    cached->text = text;
    cached->runs = styleRuns(text);
    applyRuns(cached->runs, text.size());
}

void MarkdownHighlighter::applyRuns(const QList<StyleRun> &runs, qsizetype length)
{
    if (runs.isEmpty() || length == 0)
        return;
    // Later runs apply on top of earlier ones: an emphasis run sets the font, a heading adds the
    // bold weight to whatever font it finds, markers only change the colour.
    std::vector<CharStyle> styles(static_cast<size_t>(length));
    for (const StyleRun &run : runs) {
        const qsizetype from = std::clamp<qsizetype>(run.range.location, 0, length);
        const qsizetype to = std::clamp<qsizetype>(run.range.end(), from, length);
        for (qsizetype i = from; i < to; ++i) {
            CharStyle &style = styles[size_t(i)];
            switch (run.kind) {
            case RunKind::bold:
                style.font = boldFont;
                break;
            case RunKind::italic:
                style.font = italicFont;
                break;
            case RunKind::boldItalic:
                style.font = boldFont | italicFont;
                break;
            case RunKind::heading:
                style.font |= boldFont;
                break;
            case RunKind::marker:
                style.tone = Tone::marker;
                break;
            case RunKind::listMarker:
                style.tone = Tone::listMarker;
                break;
            }
        }
    }
    qsizetype start = 0;
    while (start < length) {
        qsizetype end = start + 1;
        while (end < length && styles[size_t(end)] == styles[size_t(start)])
            ++end;
        const CharStyle style = styles[size_t(start)];
        if (style != CharStyle{}) {
            QTextCharFormat format;
            if (style.font & boldFont)
                format.setFontWeight(QFont::Bold);
            if (style.font & italicFont)
                format.setFontItalic(true);
            if (style.tone == Tone::marker && m_markerColor.isValid())
                format.setForeground(m_markerColor);
            else if (style.tone == Tone::listMarker && m_listMarkerColor.isValid())
                format.setForeground(m_listMarkerColor);
            setFormat(int(start), int(end - start), format);
        }
        start = end;
    }
}

} // namespace quillane
