#pragma once

#include <QString>

// The pastes that are hardest to lay out, which both the editor tests and the editor benchmark
// paste: what the tests refuse or take is the very text whose cost is measured.
namespace wordcolumn {

// Lines of `lineLength` characters that are one word each, as a column of identifiers, a hash
// list or a base64 block, about `size` characters with their line feeds.
inline QString text(qsizetype lineLength, qsizetype size)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString column;
    column.reserve(size);
    quint32 seed = 2026;
    while (column.size() + lineLength + 1 <= size) {
        if (!column.isEmpty())
            column += u'\n';
        for (qsizetype i = 0; i < lineLength; ++i) {
            seed = seed * 1664525u + 1013904223u;
            column += alphabet.at(int(seed >> 26));
        }
    }
    return column;
}

} // namespace wordcolumn
