#include "VellumcraftUI/MarkdownHighlighter.h"

#include "VellumcraftUI/SpellingWords.h"

#include <QElapsedTimer>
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
    // The misspelt words of `spelledText`, found with the answers of `spellGeneration` (0: none yet).
    QString spelledText;
    QList<Range> misspelt;
    quint64 spellGeneration = 0;
    // `misspelt` changed since the line was last styled: its marks are not drawn yet.
    bool marksOutdated = false;
};

enum FontStyle : quint8 { plain = 0, boldFont = 1, italicFont = 2 };
enum class Tone : quint8 { normal, listMarker, marker };

struct CharStyle
{
    quint8 font = plain;
    Tone tone = Tone::normal;
    bool misspelt = false;
    bool operator==(const CharStyle &) const = default;
};

} // namespace

MarkdownHighlighter::MarkdownHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

MarkdownHighlighter::~MarkdownHighlighter() = default;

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
            applyRuns(cached->runs, cached->misspelt, text.size());
        return;
    }
    if (!cached) {
        cached = new BlockRuns;
        setCurrentBlockUserData(cached);
    }
    cached->text = text;
    cached->runs = styleRuns(text);
    if (!m_checker) {
        cached->misspelt.clear();
    } else if (cached->spellGeneration != m_spellGeneration || cached->spelledText != text) {
        if (m_linesLeftThisTurn > 0) {
            --m_linesLeftThisTurn;
            cached->misspelt = misspeltWords(text, cached->runs);
            cached->spelledText = text;
            cached->spellGeneration = m_spellGeneration;
            // The slice gives the next turn its lines back.
            scheduleSlice();
        } else {
            // Old marks would sit on the wrong letters; the line is shown unmarked until its slice.
            cached->misspelt.clear();
            cached->spellGeneration = 0;
            deferFrom(currentBlock().blockNumber());
        }
    }
    cached->marksOutdated = false;
    applyRuns(cached->runs, cached->misspelt, text.size());
}

void MarkdownHighlighter::setVisibleRange(std::function<Range()> visibleRange)
{
    m_visibleRange = std::move(visibleRange);
}

bool MarkdownHighlighter::isOnScreen(const QTextBlock &block) const
{
    if (!m_visibleRange)
        return true;
    const Range visible = m_visibleRange();
    return block.position() <= visible.end() && block.position() + block.length() >= visible.location;
}

void MarkdownHighlighter::redrawMarks(const QTextBlock &block)
{
    if (isOnScreen(block)) {
        rehighlightBlock(block);
        return;
    }
    if (auto *data = dynamic_cast<BlockRuns *>(block.userData())) {
        data->marksOutdated = true;
        m_marksOffScreen = true;
    }
}

void MarkdownHighlighter::showMarksOnScreen()
{
    // Finding the lines on screen lays the text out up to them: not while a text is loading and
    // no mark waits.
    if (!m_marksOffScreen || !m_visibleRange || !document())
        return;
    const Range visible = m_visibleRange();
    for (QTextBlock block = document()->findBlock(int(visible.location));
         block.isValid() && block.position() <= visible.end(); block = block.next()) {
        const auto *data = dynamic_cast<const BlockRuns *>(block.userData());
        if (data && data->marksOutdated)
            rehighlightBlock(block);
    }
}

QList<Range> MarkdownHighlighter::misspeltWords(const QString &text, const QList<StyleRun> &runs)
{
    ++m_spellCheckedBlocks;
    QList<Range> misspelt;
    // A body of unusual words could grow the answers without end; starting over costs little.
    if (m_wordIsCorrect.size() > 200000)
        m_wordIsCorrect.clear();
    for (const Range &range : SpellingWords::checkable(text, runs)) {
        const QString word = text.mid(range.location, range.length);
        auto known = m_wordIsCorrect.constFind(word);
        if (known == m_wordIsCorrect.constEnd())
            known = m_wordIsCorrect.insert(word, m_checker->isCorrect(word));
        if (!known.value())
            misspelt.append(range);
    }
    return misspelt;
}

void MarkdownHighlighter::setSpellChecker(std::shared_ptr<SpellChecker> checker, TimerFactory &timers)
{
    m_checker = std::move(checker);
    m_timers = &timers;
    m_wordIsCorrect.clear();
    ++m_spellGeneration;
    m_slice.reset();
    m_pendingFrom = noPending;
    m_linesLeftThisTurn = linesCheckedAtOnce;
    if (!document())
        return;
    if (m_checker) {
        deferFrom(0);
        return;
    }
    // Without a checker the marks there are go at once.
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        auto *data = dynamic_cast<BlockRuns *>(block.userData());
        if (data && !data->misspelt.isEmpty()) {
            data->misspelt.clear();
            redrawMarks(block);
        }
    }
}

void MarkdownHighlighter::deferFrom(int blockNumber)
{
    m_pendingFrom = std::min(m_pendingFrom, blockNumber);
    scheduleSlice();
}

void MarkdownHighlighter::scheduleSlice()
{
    if (!m_timers || (m_slice && m_slice->isActive()))
        return;
    m_slice = m_timers->singleShot(0, [this] { checkSlice(); });
}

void MarkdownHighlighter::checkSlice()
{
    m_linesLeftThisTurn = linesCheckedAtOnce;
    if (!m_checker || !document() || m_pendingFrom == noPending)
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    QTextBlock block = document()->findBlockByNumber(m_pendingFrom);
    m_pendingFrom = noPending;
    // Lines are taken in order from the first that waits, so a new text gets its marks from the top.
    for (; block.isValid(); block = block.next()) {
        auto *data = dynamic_cast<BlockRuns *>(block.userData());
        const QString text = block.text();
        if (data && data->spellGeneration == m_spellGeneration && data->spelledText == text)
            continue;
        if (elapsed.elapsed() >= sliceMs) {
            deferFrom(block.blockNumber());
            return;
        }
        if (!data) {
            // Not styled yet: styling it checks it.
            ++m_linesLeftThisTurn;
            rehighlightBlock(block);
            continue;
        }
        const QList<StyleRun> runs = data->text == text ? data->runs : styleRuns(text);
        QList<Range> misspelt = misspeltWords(text, runs);
        const bool changed = misspelt != data->misspelt;
        data->misspelt = std::move(misspelt);
        data->spelledText = text;
        data->spellGeneration = m_spellGeneration;
        // Restyling sees the line checked and only draws its marks.
        if (changed)
            redrawMarks(block);
    }
}

std::optional<Range> MarkdownHighlighter::misspeltWordAt(qsizetype position) const
{
    if (!m_checker || !document())
        return std::nullopt;
    const QTextBlock block = document()->findBlock(int(position));
    const auto *data = dynamic_cast<const BlockRuns *>(block.userData());
    if (!data || data->spellGeneration != m_spellGeneration || data->spelledText != block.text())
        return std::nullopt;
    const qsizetype offset = position - block.position();
    for (const Range &range : data->misspelt) {
        if (offset >= range.location && offset <= range.end())
            return Range{block.position() + range.location, range.length};
    }
    return std::nullopt;
}

void MarkdownHighlighter::acceptWord(const QString &word)
{
    if (!m_checker || !document())
        return;
    m_wordIsCorrect.insert(word, true);
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        auto *data = dynamic_cast<BlockRuns *>(block.userData());
        if (!data || data->misspelt.isEmpty() || data->spelledText != block.text())
            continue;
        const qsizetype before = data->misspelt.size();
        data->misspelt.removeIf([&](const Range &range) {
            return QStringView(data->spelledText).mid(range.location, range.length) == word;
        });
        if (data->misspelt.size() != before)
            redrawMarks(block);
    }
}

void MarkdownHighlighter::applyRuns(const QList<StyleRun> &runs, const QList<Range> &misspelt, qsizetype length)
{
    if ((runs.isEmpty() && misspelt.isEmpty()) || length == 0)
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
    for (const Range &word : misspelt) {
        const qsizetype from = std::clamp<qsizetype>(word.location, 0, length);
        const qsizetype to = std::clamp<qsizetype>(word.end(), from, length);
        for (qsizetype i = from; i < to; ++i)
            styles[size_t(i)].misspelt = true;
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
            if (style.misspelt) {
                format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
                format.setUnderlineColor(QColor(Qt::red));
            }
            setFormat(int(start), int(end - start), format);
        }
        start = end;
    }
}

} // namespace quillane
