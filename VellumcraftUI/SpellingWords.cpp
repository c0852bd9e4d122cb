#include "VellumcraftUI/SpellingWords.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace quillane::SpellingWords {

using MarkdownEditing::Range;
using MarkdownEditing::RunKind;
using MarkdownEditing::StyleRun;

namespace {

// Addresses and dotted names are found before words are: their parts would otherwise be checked
// one by one.
const QRegularExpression &addressPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:\b[A-Za-z][A-Za-z0-9+.\-]*://|\bwww\.|\bmailto:)[^\s<>()\[\]"]*)"
                       R"(|[^\s@<>()\[\]"]+@[^\s@<>()\[\]"]+)"
                       R"(|[\p{L}\p{N}]+(?:[._/:][\p{L}\p{N}]+)+)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// The pattern reads well-formed UTF-16 only and finds nothing at all in a line with a surrogate
// that has lost its partner (a fragment of pasted text): it is given the line with each of those
// as U+FFFD, which keeps every offset.
QString withPairedSurrogatesOnly(const QString &line)
{
    QString mended = line;
    for (qsizetype i = 0; i < mended.size(); ++i) {
        const QChar c = mended.at(i);
        if (c.isHighSurrogate() && i + 1 < mended.size() && mended.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            mended[i] = QChar::ReplacementCharacter;
    }
    return mended;
}

bool joinsNonWords(QChar c)
{
    return c == u'.' || c == u'/' || c == u':' || c == u'_' || c == u'@';
}

// Whether the stretch is a word that spelling judges; see the header for what is not.
bool isJudged(QStringView word)
{
    if (word.size() < 2)
        return false;
    bool hasLower = false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word[i];
        if (c.isDigit() || joinsNonWords(c))
            return false;
        if (c.isLower())
            hasLower = true;
        // Letters beyond the basic plane (surrogate pairs) are no Latin ones either.
        if ((c.isLetter() && c.script() != QChar::Script_Latin) || c.isSurrogate())
            return false;
    }
    return hasLower;
}

} // namespace

QList<Range> checkable(const QString &line, const QList<StyleRun> &runs)
{
    QList<Range> words;
    if (line.isEmpty())
        return words;
    std::vector<bool> excluded(size_t(line.size()), false);
    const auto exclude = [&](qsizetype from, qsizetype to) {
        from = std::clamp<qsizetype>(from, 0, line.size());
        to = std::clamp<qsizetype>(to, from, line.size());
        std::fill(excluded.begin() + from, excluded.begin() + to, true);
    };
    for (const StyleRun &run : runs) {
        if (run.kind == RunKind::marker || run.kind == RunKind::listMarker)
            exclude(run.range.location, run.range.end());
    }
    if (std::any_of(line.begin(), line.end(), [](QChar c) { return joinsNonWords(c); })) {
        const QString matched = withPairedSurrogatesOnly(line);
        for (auto it = addressPattern().globalMatch(matched); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            exclude(match.capturedStart(), match.capturedEnd());
        }
    }

    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, line);
    qsizetype start = 0;
    while (start < line.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end < 0)
            end = line.size();
        qsizetype from = start;
        qsizetype to = end;
        start = end;
        // Quotes and underscores that wrap the word are not part of it.
        while (from < to && !line.at(from).isLetterOrNumber())
            ++from;
        while (to > from && !line.at(to - 1).isLetterOrNumber())
            --to;
        if (to - from < 2)
            continue;
        if (std::any_of(excluded.begin() + from, excluded.begin() + to, [](bool e) { return e; }))
            continue;
        if (!isJudged(QStringView(line).mid(from, to - from)))
            continue;
        words.append(Range{from, to - from});
    }
    return words;
}

} // namespace quillane::SpellingWords
