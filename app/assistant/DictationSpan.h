#pragma once

#include <QString>

#include <optional>

namespace quillane {

// Where the dictated text sits in the body: `finalLength` fixed UTF-16 code units from `anchor`,
// then `volatileLength` provisional ones that the next result replaces.
struct DictationSpan
{
    qsizetype anchor = 0;
    qsizetype finalLength = 0;
    qsizetype volatileLength = 0;

    struct Step
    {
        qsizetype location = 0;
        qsizetype length = 0;
        QString replacement;
    };

    // The range one result replaces in `currentText`, and with what; advances the span.
    Step step(const QString &text, bool isFinal, const QString &currentText);

    // The text to insert for dictated `text` after `before` (none at the start of the text): a
    // space between words, none after an opening bracket or line break or before punctuation.
    static QString spacedInsertion(const QString &text, std::optional<QChar> before);

    friend bool operator==(const DictationSpan &, const DictationSpan &) = default;
};

} // namespace quillane
