#pragma once

// The made-up clients, note types and words the search benchmarks fill their indexes with, so that
// figures taken by one benchmark and the other speak of the same notes.

#include <QChar>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <cmath>

namespace quillane::bench {

inline const QStringList clients = {QStringLiteral("SMITH John"), QStringLiteral("NGUYEN Thi"),
                                    QStringLiteral("O'BRIEN Kate"), QStringLiteral("MÜLLER Jörg"),
                                    QStringLiteral("PAPADOPOULOS Nick")};
inline const QStringList types = {QStringLiteral("Telephone Attendance"), QStringLiteral("Meeting"),
                                  QStringLiteral("File Note"), QStringLiteral("Research")};

// 2,000 made-up words, a few of them common, like the words of real notes.
inline QStringList vocabulary()
{
    QStringList words{QStringLiteral("settlement"), QStringLiteral("agent"), QStringLiteral("estate"),
                      QStringLiteral("contract"),   QStringLiteral("call"),  QStringLiteral("advice")};
    QRandomGenerator random(7);
    while (words.size() < 2000) {
        QString word;
        const int length = 3 + int(random.bounded(8));
        for (int i = 0; i < length; ++i)
            word.append(QChar(u'a' + random.bounded(26)));
        words.append(word);
    }
    return words;
}

// A body of `count` words; squared, so the first words of the vocabulary are far the most frequent.
inline QString body(const QStringList &words, QRandomGenerator &random, int count)
{
    QStringList chosen;
    for (int w = 0; w < count; ++w)
        chosen.append(words[int(std::pow(random.generateDouble(), 2) * words.size())]);
    return chosen.join(QLatin1Char(' '));
}

} // namespace quillane::bench
