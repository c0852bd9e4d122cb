#pragma once

#include "VellumcraftUI/MarkdownEditing.h"

#include <QList>
#include <QString>

// Which words of the body spelling looks at. Pure: text in, ranges out.
namespace quillane::SpellingWords {

// The words of one line that are checked, as ranges of the line, in order. Left out: Markdown
// markers (the style runs' marker and list-marker runs), URLs and e-mail addresses, anything
// with a digit in it, words in capitals only (client surnames are written so), single letters,
// words joined by dots, slashes or underscores (domains, file names, abbreviations), and words
// with letters of scripts other than Latin, which the English dictionaries cannot judge. Quotes
// and underscores around a word are not part of it; an apostrophe inside it is ("client's").
QList<MarkdownEditing::Range> checkable(const QString &line, const QList<MarkdownEditing::StyleRun> &runs);

} // namespace quillane::SpellingWords
