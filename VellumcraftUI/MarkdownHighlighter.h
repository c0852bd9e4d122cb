#pragma once

#include "VellumcraftUI/MarkdownEditing.h"
#include "platform/core/TimerFactory.h"
#include "platform/spelling/SpellChecker.h"

#include <QColor>
#include <QHash>
#include <QSyntaxHighlighter>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace quillane {

// Shows the body's Markdown: bold, italic and heading weights, dimmed markers; and, once it has
// a spell checker, a wavy red line under misspelt words. It styles one block (line) at a time,
// which gives the same runs as styling the whole text since no run crosses a line break, so a
// keystroke restyles only the line it changed. Formats live in the layout, not in the text, so
// styling never touches the undo history.
//
// Spelling keeps typing quick: a line is checked as it is styled only for the first few lines of
// a turn of the event loop (the line a keystroke changed); the lines of a new text or a paste
// are checked later, in slices of a few milliseconds on the timers, so the window stays live.
// Each word is asked of the checker once; the answer is kept.
class MarkdownHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit MarkdownHighlighter(QTextDocument *document);
    ~MarkdownHighlighter() override;

    // Colours of emphasis and heading markers (tertiary) and of list markers (secondary).
    void setMarkerColors(const QColor &listMarker, const QColor &marker);

    // Starts (or, with none, stops) marking misspelt words; the text there is is checked in
    // slices on the timers.
    void setSpellChecker(std::shared_ptr<SpellChecker> checker, TimerFactory &timers = TimerFactory::system());
    SpellChecker *spellChecker() const { return m_checker.get(); }
    // The misspelt word marked at a body position (either end included), as a body range.
    std::optional<MarkdownEditing::Range> misspeltWordAt(qsizetype position) const;
    // The word now passes (added to the dictionary or ignored): its marks go wherever it stands.
    void acceptWord(const QString &word);
    // Where to find the stretch of the body on screen. Marks found off screen are drawn when it
    // comes into view (showMarksOnScreen): drawing one lays out the text below it again, which for
    // every marked line of a long body would take seconds. Without it every mark is drawn at once.
    void setVisibleRange(std::function<MarkdownEditing::Range()> visibleRange);
    // Draws the marks found for lines now on screen that are not drawn yet.
    void showMarksOnScreen();
    // Whether lines wait to be checked.
    bool isSpellCheckPending() const { return m_pendingFrom != noPending; }

    // The runs of a block, offsets within the block; kept from its last styling when its text
    // has not changed since.
    static QList<MarkdownEditing::StyleRun> runsOf(const QTextBlock &block);

    // How many blocks have been styled since the highlighter was made.
    qint64 restyledBlockCount() const { return m_restyledBlocks; }
    // How many blocks had their words checked since the highlighter was made.
    qint64 spellCheckedBlockCount() const { return m_spellCheckedBlocks; }

    // Lines a turn of the event loop checks as they are styled; the rest wait for a slice.
    static constexpr int linesCheckedAtOnce = 4;
    // The longest a slice of checking runs before the event loop has its turn.
    static constexpr qint64 sliceMs = 5;

protected:
    void highlightBlock(const QString &text) override;

private:
    static constexpr int noPending = std::numeric_limits<int>::max();

    void applyRuns(const QList<MarkdownEditing::StyleRun> &runs, const QList<MarkdownEditing::Range> &misspelt,
                   qsizetype length);
    QList<MarkdownEditing::Range> misspeltWords(const QString &text, const QList<MarkdownEditing::StyleRun> &runs);
    void deferFrom(int blockNumber);
    bool isOnScreen(const QTextBlock &block) const;
    void redrawMarks(const QTextBlock &block);
    void scheduleSlice();
    void checkSlice();

    QColor m_listMarkerColor;
    QColor m_markerColor;
    qint64 m_restyledBlocks = 0;

    std::function<MarkdownEditing::Range()> m_visibleRange;
    std::shared_ptr<SpellChecker> m_checker;
    TimerFactory *m_timers = nullptr;
    std::unique_ptr<OneShotTimer> m_slice;
    QHash<QString, bool> m_wordIsCorrect;
    // Bumped whenever earlier answers stop holding (another checker, an accepted word).
    quint64 m_spellGeneration = 1;
    bool m_marksOffScreen = false;
    int m_linesLeftThisTurn = linesCheckedAtOnce;
    int m_pendingFrom = noPending;
    qint64 m_spellCheckedBlocks = 0;
};

} // namespace quillane
