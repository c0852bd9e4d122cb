/*
 * Measures, cuts, filters and folds Unicode text held as UTF-16. Two kinds of walk do the cutting:
 * forEachGrapheme steps through whole characters for counts, prefixes and byte-limited cuts, while
 * scalarAt and scalarBefore step through code points for trimming, filtering and UTF-8 lengths,
 * reporting how many units to move. Case mapping and character properties come from ICU, grapheme
 * boundaries and normalization from Qt. Nothing is kept between calls, and no function changes the
 * text it is given.
 */
#include "Vellumcraft/TextUtils.h"

#include <QTextBoundaryFinder>

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace quillane {

namespace {

icu::UnicodeString toIcu(const QString &s)
{
    // The length is passed explicitly, so a null character inside the text does not end it.
    return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString &u)
{
    return QString(reinterpret_cast<const QChar *>(u.getBuffer()), u.length());
}

// Calls f(start, length) for each grapheme cluster until it returns false.
template <typename F>
void forEachGrapheme(const QString &s, F f)
{
    if (s.isEmpty())
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype start = 0;
    while (start < s.size()) {
        // toNextBoundary gives -1 once no boundary is left. Treating that, or a boundary that does
        // not advance, as the end of the text keeps the loop finite and leaves no unit uncovered.
        qsizetype end = finder.toNextBoundary();
        if (end <= start || end > s.size())
            end = s.size();
        if (!f(start, end - start))
            return;
        start = end;
    }
}

// The scalar at i and how many code units it takes; an unpaired surrogate is itself.
inline char32_t scalarAt(const QString &s, qsizetype i, int *units)
{
    // A pair counts only when a high half is directly followed by a low half. Callers step by
    // units, which is 1 or 2, so a walk from index 0 moves on each time and does not land inside a
    // pair.
    const char16_t c = s.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode())) {
        *units = 2;
        return QChar::surrogateToUcs4(c, s.at(i + 1).unicode());
    }
    *units = 1;
    return c;
}

// The scalar that ends just before index `end`.
inline char32_t scalarBefore(const QString &s, qsizetype end, int *units)
{
    // Needs end to be at least 1; trimmed checks end > begin before calling.
    const char16_t c = s.at(end - 1).unicode();
    if (QChar::isLowSurrogate(c) && end >= 2 && QChar::isHighSurrogate(s.at(end - 2).unicode())) {
        *units = 2;
        return QChar::surrogateToUcs4(s.at(end - 2).unicode(), c);
    }
    *units = 1;
    return c;
}

inline qsizetype utf8LengthOf(char32_t c)
{
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c < 0x10000)
        return 3; // includes unpaired surrogates, written as U+FFFD
    return 4;
}

QString trimmed(const QString &s, bool (*strip)(char32_t))
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    int units = 0;
    // The scalar is read before strip is called, so units already holds its size when the body
    // steps. A text made up of stripped scalars moves begin up to end, the second loop does not
    // run and the result is empty.
    while (begin < end && strip(scalarAt(s, begin, &units)))
        begin += units;
    while (end > begin && strip(scalarBefore(s, end, &units)))
        end -= units;
    return s.mid(begin, end - begin);
}

} // namespace

namespace text {

QStringList graphemes(const QString &s)
{
    QStringList out;
    forEachGrapheme(s, [&](qsizetype start, qsizetype len) {
        out.append(s.mid(start, len));
        return true;
    });
    return out;
}

qsizetype graphemeCount(const QString &s)
{
    qsizetype n = 0;
    forEachGrapheme(s, [&](qsizetype, qsizetype) {
        ++n;
        return true;
    });
    return n;
}

QString graphemePrefix(const QString &s, qsizetype count)
{
    if (count <= 0)
        return {};
    qsizetype n = 0;
    qsizetype end = s.size();
    // The cut is the start of the first cluster that is not wanted: for "abc" and 2 the walk stops
    // at the third cluster, index 2. With count clusters or fewer the walk runs out and end stays
    // at the full size.
    forEachGrapheme(s, [&](qsizetype start, qsizetype) {
        if (n == count) {
            end = start;
            return false;
        }
        ++n;
        return true;
    });
    return s.left(end);
}

QString graphemeSuffix(const QString &s, qsizetype count)
{
    return s.mid(graphemePrefix(s, count).size());
}

QList<char32_t> scalars(const QString &s)
{
    QList<char32_t> out;
    out.reserve(s.size());
    int units = 0;
    for (qsizetype i = 0; i < s.size(); i += units)
        out.append(scalarAt(s, i, &units));
    return out;
}

QString fromScalar(char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        const QChar pair[2] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
        return QString(pair, 2);
    }
    return QString(QChar(char16_t(c)));
}

QString removingScalars(const QString &s, const std::function<bool(char32_t)> &remove)
{
    QString out;
    out.reserve(s.size());
    int units = 0;
    for (qsizetype i = 0; i < s.size(); i += units) {
        const char32_t c = scalarAt(s, i, &units);
        if (!remove(c))
            out.append(s.constData() + i, units);
    }
    return out;
}

QString withValidScalars(const QString &s)
{
    QString out = s;
    int units = 0;
    for (qsizetype i = 0; i < out.size(); i += units) {
        const char32_t c = scalarAt(out, i, &units);
        // A proper pair arrives as one scalar with units 2, so a surrogate seen here has no
        // partner. One unit replaces one unit, and i stays valid.
        if (units == 1 && QChar::isSurrogate(c))
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

bool isControl(char32_t c)
{
    return u_charType(UChar32(c)) == U_CONTROL_CHAR;
}
bool isFormat(char32_t c)
{
    return u_charType(UChar32(c)) == U_FORMAT_CHAR;
}
bool isSpaceSeparator(char32_t c)
{
    return u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}
bool isLineSeparator(char32_t c)
{
    return u_charType(UChar32(c)) == U_LINE_SEPARATOR;
}
bool isParagraphSeparator(char32_t c)
{
    return u_charType(UChar32(c)) == U_PARAGRAPH_SEPARATOR;
}
bool isSeparator(char32_t c)
{
    return isSpaceSeparator(c) || isLineSeparator(c) || isParagraphSeparator(c);
}

NumericType numericType(char32_t c)
{
    switch (u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE)) {
    case U_NT_DECIMAL:
        return NumericType::decimal;
    case U_NT_DIGIT:
        return NumericType::digit;
    case U_NT_NUMERIC:
        return NumericType::numeric;
    default:
        return NumericType::none;
    }
}

bool isNumberCharacter(const QString &character)
{
    if (character.isEmpty())
        return false;
    int units = 0;
    return numericType(scalarAt(character, 0, &units)) != NumericType::none;
}

bool isAsciiDigitCharacter(const QString &character)
{
    // The size test rejects a digit followed by a combining mark, which is one character but two
    // units.
    return character.size() == 1 && character.at(0) >= u'0' && character.at(0) <= u'9';
}

bool isBlankOrTab(char32_t c)
{
    // Tab is tested by itself because its general category is Cc, not Zs.
    return c == U'\t' || isSpaceSeparator(c);
}

bool isWhitespaceOrNewline(char32_t c)
{
    return isBlankOrTab(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QString trimmedBlanksAndTabs(const QString &s)
{
    return trimmed(s, &isBlankOrTab);
}
QString trimmedWhitespaceAndNewlines(const QString &s)
{
    return trimmed(s, &isWhitespaceOrNewline);
}
bool isBlank(const QString &s)
{
    return trimmedWhitespaceAndNewlines(s).isEmpty();
}

qsizetype utf8Length(const QString &s)
{
    qsizetype n = 0;
    int units = 0;
    for (qsizetype i = 0; i < s.size(); i += units)
        n += utf8LengthOf(scalarAt(s, i, &units));
    return n;
}

QString nfc(const QString &s)
{
    return s.normalized(QString::NormalizationForm_C);
}

bool canonicallyEqual(const QString &a, const QString &b)
{
    // The exact comparison comes first and spares equal texts two normalizations.
    return a == b || nfc(a) == nfc(b);
}

QString caseFolded(const QString &s)
{
    icu::UnicodeString u = toIcu(s);
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return fromIcu(u);
}

QString upperCased(const QString &s)
{
    icu::UnicodeString u = toIcu(s);
    u.toUpper(icu::Locale::getRoot());
    return fromIcu(u);
}

QString foldedForSearch(const QString &s)
{
    // Plain ASCII has no marks to drop and folds to its small letters; folder and note names
    // mostly are, and searches fold thousands of them.
    if (std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return s.toLower();
    // Decomposing splits a letter from its marks so that the marks can be dropped: "É" folds to
    // "é", becomes "e" and U+0301, and ends as "e".
    const QString decomposed = caseFolded(s).normalized(QString::NormalizationForm_D);
    const QString bare = removingScalars(decomposed,
                                         [](char32_t c) { return u_charType(UChar32(c)) == U_NON_SPACING_MARK; });
    return bare.normalized(QString::NormalizationForm_C);
}

bool containsIgnoringCaseAndDiacritics(const QString &haystack, const QString &needle)
{
    return foldedForSearch(haystack).contains(foldedForSearch(needle));
}

} // namespace text

QString truncatedToUTF8Bytes(const QString &s, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (text::utf8Length(s) <= maxBytes)
        return s;
    qsizetype used = 0;
    qsizetype end = 0;
    // Stops before the first character that would pass the limit. "aé" takes 3 bytes, so a limit
    // of 2 gives "a"; a first character larger than the limit gives an empty text.
    forEachGrapheme(s, [&](qsizetype start, qsizetype len) {
        const qsizetype bytes = text::utf8Length(s.mid(start, len));
        if (used + bytes > maxBytes)
            return false;
        used += bytes;
        end = start + len;
        return true;
    });
    return s.left(end);
}

QStringList splitOnWhitespace(const QString &text, qsizetype maxSplits, bool omittingEmpty)
{
    QStringList result;
    qsizetype pieceStart = 0;

    const auto appendPiece = [&](qsizetype end) {
        if (pieceStart == end && omittingEmpty)
            return false;
        result.append(text.mid(pieceStart, end - pieceStart));
        return true;
    };

    if (maxSplits <= 0 || text.isEmpty()) {
        appendPiece(text.size());
        return result;
    }

    // Characters are grapheme clusters, so "\r\n" is one separator and a mark that follows a space
    // belongs to it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype position = 0;
    while (position < text.size()) {
        qsizetype next = finder.toNextBoundary();
        if (next < 0)
            next = text.size();
        if (text.at(position).isSpace()) {
            // Each cut that counts adds one piece, so the size of result is also the number of
            // cuts made. With a limit of 1, "a  b c" gives "a" and " b c": the last piece keeps
            // its leading space.
            const bool appended = appendPiece(position);
            pieceStart = next;
            if (appended && result.size() == maxSplits)
                break;
        }
        position = next;
    }
    // When empty pieces are kept, a separator at the very end adds an empty last piece, so "a "
    // gives "a" and "".
    if (pieceStart != text.size() || !omittingEmpty)
        result.append(text.mid(pieceStart));
    return result;
}

} // namespace quillane
