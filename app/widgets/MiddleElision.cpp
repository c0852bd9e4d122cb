#include "app/widgets/MiddleElision.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace quillane {

namespace {

constexpr QChar ellipsis = QChar(0x2026);

bool opensIsolate(QChar c)
{
    return c == QChar(0x2066) || c == QChar(0x2067) || c == firstStrongIsolate;
}

// The head and tail around the ellipsis, each with its isolates closed or reopened.
QString joined(const QString &head, const QString &tail)
{
    QString left = head;
    QList<QChar> open;
    for (const QChar c : head) {
        if (opensIsolate(c))
            open.append(c);
        else if (c == popDirectionalIsolate && !open.isEmpty())
            open.removeLast();
    }
    for (qsizetype i = 0; i < open.size(); ++i)
        left += popDirectionalIsolate;

    QString reopened;
    int depth = 0;
    for (qsizetype i = tail.size() - 1; i >= 0; --i) {
        const QChar c = tail.at(i);
        if (c == popDirectionalIsolate)
            ++depth;
        else if (opensIsolate(c) && depth > 0)
            --depth;
    }
    for (int i = 0; i < depth; ++i)
        reopened += firstStrongIsolate;
    return left + ellipsis + reopened + tail;
}

// The boundaries between whole characters (graphemes) of `text`, short of its end.
QList<qsizetype> characterBounds(const QString &text)
{
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        bounds.append(at);
    bounds.removeIf([&](qsizetype at) { return at >= text.size(); });
    return bounds;
}

// The most characters, up to `count`, whose candidate fits; candidates grow with what they keep.
qsizetype mostThatFit(qsizetype count, const std::function<bool(qsizetype)> &fitsKeeping)
{
    qsizetype low = 0;
    qsizetype high = count;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (fitsKeeping(mid))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

} // namespace

QString isolated(const QString &text)
{
    return firstStrongIsolate + text + popDirectionalIsolate;
}

QString elideInMiddle(const QString &text, const std::function<bool(const QString &)> &fits)
{
    if (fits(text))
        return text;
    const QList<qsizetype> bounds = characterBounds(text);
    const qsizetype count = bounds.size(); // whole characters that can be kept, but the last
    // Keeps `kept` characters: the head the larger half, from the start; the tail from the end.
    auto candidate = [&](qsizetype kept) {
        const qsizetype headCount = (kept + 1) / 2;
        const qsizetype tailCount = kept - headCount;
        const qsizetype headEnd = headCount > 0 ? bounds.at(headCount - 1) : 0;
        const qsizetype tailStart = tailCount > 0 ? bounds.at(count - tailCount) : text.size();
        return joined(text.left(headEnd), text.mid(tailStart));
    };
    return candidate(mostThatFit(count, [&](qsizetype kept) { return fits(candidate(kept)); }));
}

QString elideAtHead(const QString &text, const std::function<bool(const QString &)> &fits)
{
    if (fits(text))
        return text;
    const QList<qsizetype> bounds = characterBounds(text);
    const qsizetype count = bounds.size();
    // Keeps the last `kept` characters.
    auto candidate = [&](qsizetype kept) {
        return joined(QString(), text.mid(kept > 0 ? bounds.at(count - kept) : text.size()));
    };
    return candidate(mostThatFit(count, [&](qsizetype kept) { return fits(candidate(kept)); }));
}

} // namespace quillane
