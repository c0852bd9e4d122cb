#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <limits>

namespace quillane {

// Unicode text rules shared by the whole program. "Character" always means a user-perceived
// character (an extended grapheme cluster); byte counts are UTF-8 bytes. Every function accepts
// any QString, including unpaired surrogates, which count as one character of three bytes (the
// replacement character they become in UTF-8).
namespace text {

// --- Characters (extended grapheme clusters) ---------------------------------------------------
QStringList graphemes(const QString &s);
qsizetype graphemeCount(const QString &s);
// The first `count` characters (all of them when there are fewer).
QString graphemePrefix(const QString &s, qsizetype count);
// Everything after the first `count` characters (empty when there are no more).
QString graphemeSuffix(const QString &s, qsizetype count);

// --- Scalars ------------------------------------------------------------------------------------
// Code points of the text; an unpaired surrogate is reported as itself.
QList<char32_t> scalars(const QString &s);
QString fromScalar(char32_t c);
// Removes every scalar for which `remove` holds, leaving the rest of a character in place.
QString removingScalars(const QString &s, const std::function<bool(char32_t)> &remove);
// The text with every unpaired surrogate replaced by U+FFFD, as it would be written in UTF-8.
QString withValidScalars(const QString &s);

// --- General categories -------------------------------------------------------------------------
bool isControl(char32_t c);            // Cc
bool isFormat(char32_t c);             // Cf
bool isSpaceSeparator(char32_t c);     // Zs
bool isLineSeparator(char32_t c);      // Zl
bool isParagraphSeparator(char32_t c); // Zp
bool isSeparator(char32_t c);          // Z (Zs, Zl, Zp)

// The Unicode numeric type of a scalar (digits of any script, fractions, Roman numerals...).
enum class NumericType { none, decimal, digit, numeric };
NumericType numericType(char32_t c);
// True when the character's (grapheme cluster's) first scalar has a numeric type.
bool isNumberCharacter(const QString &character);
// True when the character is exactly one code point from '0' to '9'.
bool isAsciiDigitCharacter(const QString &character);

// --- Trimming -----------------------------------------------------------------------------------
// Blanks and tabs: every Zs scalar and U+0009, no line breaks.
bool isBlankOrTab(char32_t c);
QString trimmedBlanksAndTabs(const QString &s);
// White space and line breaks: blanks and tabs plus U+000A-U+000D, U+0085, U+2028, U+2029.
bool isWhitespaceOrNewline(char32_t c);
QString trimmedWhitespaceAndNewlines(const QString &s);
// Trimmed of white space and line breaks; empty when nothing is left (blank counts as absent).
bool isBlank(const QString &s);

// --- UTF-8 --------------------------------------------------------------------------------------
qsizetype utf8Length(const QString &s);

// --- Comparison and case ------------------------------------------------------------------------
QString nfc(const QString &s);
// Same text under canonical equivalence; case counts.
bool canonicallyEqual(const QString &a, const QString &b);
// Unicode default case folding (full), independent of the user's language.
QString caseFolded(const QString &s);
// Full upper-case mapping, independent of the user's language: "Straße" gives "STRASSE".
QString upperCased(const QString &s);
// Case folding with diacritics removed (NFD, combining marks dropped, NFC), no locale: for
// "ignoring case and diacritics" comparisons and searches.
QString foldedForSearch(const QString &s);
// True when `haystack` contains `needle`, both compared ignoring case and diacritics.
bool containsIgnoringCaseAndDiacritics(const QString &haystack, const QString &needle);

} // namespace text

// Cuts the text at whole characters to at most `maxBytes` bytes of UTF-8; the text is returned
// unchanged when it fits, and a limit of 0 or below gives an empty text.
QString truncatedToUTF8Bytes(const QString &s, qsizetype maxBytes);

// Cuts the text at every white-space character (Unicode White_Space; "\r\n" is one separator), making
// at most `maxSplits` cuts from the start, the rest being the last piece. With `omittingEmpty`, runs of
// separators and separators at either end give no pieces, and only cuts that made a piece count
// towards the limit.
QStringList splitOnWhitespace(const QString &text, qsizetype maxSplits = std::numeric_limits<qsizetype>::max(),
                              bool omittingEmpty = true);

} // namespace quillane
