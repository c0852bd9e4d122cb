/*
 * Reads a PDF that has a single plain cross-reference table and extends it with an incremental
 * update. open() follows the last startxref, records the byte offset of each object in use and
 * takes the size, root and information references from the trailer. dictionary(), objectsWithKey()
 * and blankOut() rely on those offsets, so edits inside m_pdf must not move a byte. finish()
 * copies m_pdf, appends the bodies in m_updated and a table for just these, and links back to the
 * old table. The scanners at the top take a position and return the one after what they read.
 */
#include "platform/pdf/PdfAppender.h"

#include <QCryptographicHash>

#include <algorithm>
#include <climits>

namespace quillane::pdf {

namespace {

bool isWhite(char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
           || c == '%';
}

// Past white space and comments.
qsizetype skipWhite(const QByteArray &d, qsizetype i)
{
    while (i < d.size()) {
        if (isWhite(d[i])) {
            ++i;
        } else if (d[i] == '%') {
            while (i < d.size() && d[i] != '\n' && d[i] != '\r')
                ++i;
        } else {
            break;
        }
    }
    return i;
}

// Past a regular token (a number, a keyword or, from its "/", a name).
qsizetype skipToken(const QByteArray &d, qsizetype i)
{
    if (i < d.size() && d[i] == '/')
        ++i;
    while (i < d.size() && !isWhite(d[i]) && !isDelimiter(d[i]))
        ++i;
    return i;
}

// Past a literal string that starts at `i` with "("; -1 when it does not end.
qsizetype skipLiteral(const QByteArray &d, qsizetype i)
{
    int depth = 0;
    for (; i < d.size(); ++i) {
        const char c = d[i];
        // The escaped character is jumped over, so an escaped parenthesis does not count. In
        // "(a(b)c)" the inner pair takes the depth to 2 and back to 1, and only the last character
        // ends the string.
        if (c == '\\')
            ++i;
        else if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return i + 1;
    }
    return -1;
}

// Past one object (a dictionary, array, string, name, number, reference or keyword) at `i`; -1
// when it is malformed.
qsizetype skipObject(const QByteArray &d, qsizetype i)
{
    i = skipWhite(d, i);
    if (i >= d.size())
        return -1;
    const char c = d[i];
    if (c == '(')
        return skipLiteral(d, i);
    if (c == '<' && i + 1 < d.size() && d[i + 1] == '<') {
        i += 2;
        for (;;) {
            i = skipWhite(d, i);
            if (i + 1 < d.size() && d[i] == '>' && d[i + 1] == '>')
                return i + 2;
            if (i >= d.size() || d[i] != '/')
                return -1;
            // The value may be any object and is read by recursion; a key without a value fails,
            // since a closing ">" is refused below.
            i = skipObject(d, skipToken(d, i));
            if (i < 0)
                return -1;
        }
    }
    if (c == '<') {
        const qsizetype end = d.indexOf('>', i);
        return end < 0 ? -1 : end + 1;
    }
    if (c == '[') {
        ++i;
        for (;;) {
            i = skipWhite(d, i);
            if (i < d.size() && d[i] == ']')
                return i + 1;
            i = skipObject(d, i);
            if (i < 0)
                return -1;
        }
    }
    if (c == ')' || c == '>' || c == ']' || c == '{' || c == '}')
        return -1;
    const qsizetype end = skipToken(d, i);
    // "12 0 R" is one object.
    if (c >= '0' && c <= '9') {
        // Without this look ahead, "/Root 12 0 R" would leave "0 R" where the dictionary expects
        // its next key. In "[12 0 5]" no R follows, so 12 is taken alone.
        const qsizetype second = skipWhite(d, end);
        const qsizetype secondEnd = skipToken(d, second);
        const qsizetype r = skipWhite(d, secondEnd);
        if (secondEnd > second
            && std::all_of(d.begin() + second, d.begin() + secondEnd, [](char x) { return x >= '0' && x <= '9'; })
            && r < d.size() && d[r] == 'R' && (r + 1 == d.size() || isWhite(d[r + 1]) || isDelimiter(d[r + 1])))
            return r + 1;
    }
    return end > i ? end : -1;
}

// Reads one whole token as an integer. The end position is set past the token even when it is no
// number, so callers can chain reads and test the results together.
std::optional<qint64> number(const QByteArray &d, qsizetype i, qsizetype *end = nullptr)
{
    i = skipWhite(d, i);
    const qsizetype e = skipToken(d, i);
    bool ok = false;
    const qint64 n = QByteArray::fromRawData(d.constData() + i, e - i).toLongLong(&ok);
    if (end)
        *end = e;
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// The object number of a reference "N 0 R" at `i`.
std::optional<int> reference(const QByteArray &d, qsizetype i)
{
    qsizetype end = 0;
    const auto object = number(d, i, &end);
    const auto generation = number(d, end, &end);
    const qsizetype r = skipWhite(d, end);
    if (!object || generation != 0 || r >= d.size() || d[r] != 'R')
        return std::nullopt;
    return int(*object);
}

} // namespace

std::optional<PdfAppender> PdfAppender::open(const QByteArray &pdf)
{
    PdfAppender a(pdf);
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    const auto xref = number(pdf, startxref + 9);
    // The offset must lead to the keyword of a plain table; a cross-reference stream starts with
    // an object number and is refused.
    if (!xref || *xref <= 0 || *xref >= pdf.size() || !pdf.mid(*xref, 4).startsWith("xref"))
        return std::nullopt;
    a.m_xref = *xref;
    qsizetype i = *xref + 4;
    for (;;) {
        i = skipWhite(pdf, i);
        if (pdf.mid(i, 7) == "trailer")
            break;
        qsizetype end = 0;
        const auto first = number(pdf, i, &end);
        const auto count = number(pdf, end, &end);
        // A table entry takes 20 bytes, so a larger count cannot fit in the file; this bounds the
        // loop below.
        if (!first || !count || *first < 0 || *count < 0 || *count > pdf.size() / 20)
            return std::nullopt;
        i = end;
        for (qint64 k = 0; k < *count; ++k) {
            const auto offset = number(pdf, i, &end);
            const auto generation = number(pdf, end, &end);
            const qsizetype kind = skipWhite(pdf, end);
            if (!offset || !generation || kind >= pdf.size())
                return std::nullopt;
            // Only entries in use are recorded, numbered from the subsection's first: after "4 3",
            // k = 2 is object 6. The generation must be 0, which dictionary() expects and finish()
            // writes.
            if (pdf[kind] == 'n') {
                if (*generation != 0 || *offset <= 0 || *offset >= pdf.size())
                    return std::nullopt;
                a.m_offsets.insert(int(*first + k), *offset);
            } else if (pdf[kind] != 'f') {
                return std::nullopt;
            }
            i = kind + 1;
        }
    }
    const qsizetype trailerStart = skipWhite(pdf, i + 7);
    const qsizetype trailerEnd = skipObject(pdf, trailerStart);
    if (trailerEnd < 0 || pdf.mid(trailerStart, 2) != "<<")
        return std::nullopt;
    const QByteArray trailer = pdf.mid(trailerStart, trailerEnd - trailerStart);
    // /Prev and /XRefStm lead to more cross-reference data, which is not read here, so m_offsets
    // would be incomplete. In an encrypted file, plain strings added later would be read as
    // encrypted.
    for (const char *refused : {"/Prev", "/Encrypt", "/XRefStm"}) {
        if (valueOf(trailer, refused) >= 0)
            return std::nullopt;
    }
    const qsizetype size = valueOf(trailer, "/Size");
    const qsizetype root = valueOf(trailer, "/Root");
    const qsizetype info = valueOf(trailer, "/Info");
    const auto sizeValue = size < 0 ? std::nullopt : number(trailer, size);
    const auto rootObject = root < 0 ? std::nullopt : reference(trailer, root);
    if (!sizeValue || !rootObject || !a.m_offsets.contains(*rootObject))
        return std::nullopt;
    a.m_size = int(*sizeValue);
    a.m_root = *rootObject;
    if (info >= 0) {
        a.m_info = reference(trailer, info);
        if (!a.m_info || !a.m_offsets.contains(*a.m_info))
            return std::nullopt;
    }
    // /Size is one more than the highest object number, so with /Size 10 the last key may be 9 at
    // most.
    if (a.m_offsets.isEmpty() || a.m_offsets.lastKey() >= a.m_size)
        return std::nullopt;
    return a;
}

std::optional<QByteArray> PdfAppender::dictionary(int object) const
{
    const auto offset = m_offsets.constFind(object);
    if (offset == m_offsets.constEnd())
        return std::nullopt;
    qsizetype end = 0;
    const auto n = number(m_pdf, *offset, &end);
    const auto g = number(m_pdf, end, &end);
    const qsizetype obj = skipWhite(m_pdf, end);
    // The header at the offset must name the object asked for; this catches a table that points
    // elsewhere.
    if (n != object || g != 0 || m_pdf.mid(obj, 3) != "obj")
        return std::nullopt;
    const qsizetype start = skipWhite(m_pdf, obj + 3);
    if (m_pdf.mid(start, 2) != "<<")
        return std::nullopt;
    const qsizetype stop = skipObject(m_pdf, start);
    if (stop < 0)
        return std::nullopt;
    return m_pdf.mid(start, stop - start);
}

QList<int> PdfAppender::objectsWithKey(const QByteArray &key) const
{
    // Only the objects the name appears in need parsing: each occurrence belongs to the object
    // that starts last before it.
    std::vector<std::pair<qsizetype, int>> starts;
    starts.reserve(size_t(m_offsets.size()));
    for (auto it = m_offsets.constBegin(); it != m_offsets.constEnd(); ++it)
        starts.emplace_back(it.value(), it.key());
    std::sort(starts.begin(), starts.end());
    QList<int> out;
    for (qsizetype at = m_pdf.indexOf(key); at >= 0; at = m_pdf.indexOf(key, at + key.size())) {
        // INT_MAX places the search key after a start at the same offset, so the element before
        // the result is the last start not beyond the hit. With starts 15, 120 and 300, a hit at
        // 180 belongs to the object at 120, and a hit before 15 belongs to none.
        auto it = std::upper_bound(starts.begin(), starts.end(), std::make_pair(at, INT_MAX));
        if (it == starts.begin())
            continue;
        const int object = std::prev(it)->second;
        if (out.contains(object))
            continue;
        // A textual hit may lie in a nested dictionary, a stream or a longer name, so the key has
        // to be found at the top level before the object counts.
        if (const auto dict = dictionary(object); dict && valueOf(*dict, key) >= 0)
            out.append(object);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool PdfAppender::blankOut(int object, const QByteArray &key)
{
    const std::optional<QByteArray> dict = dictionary(object);
    if (!dict)
        return false;
    const qsizetype value = valueOf(*dict, key);
    const qsizetype valueEnd = value < 0 ? -1 : skipObject(*dict, value);
    const qsizetype keyAt = value < 0 ? -1 : dict->lastIndexOf(key, value);
    // The dictionary is a copy, so its place in the file is found again, searching from the
    // object's offset.
    const qsizetype dictAt = m_pdf.indexOf(*dict, m_offsets.value(object));
    if (valueEnd < 0 || keyAt < 0 || dictAt < 0)
        return false;
    // Spaces keep the length, so "/Key true" becomes nine of them and the recorded offsets and
    // m_xref stay valid.
    std::fill(m_pdf.begin() + dictAt + keyAt, m_pdf.begin() + dictAt + valueEnd, ' ');
    return true;
}

// Walks the top-level keys and steps over each value whole, so a /Size inside a nested dictionary
// is passed by and only the outer one matches. Gives the position of the value, or -1 when the key
// is absent or the data before it is malformed; the value itself is not checked, which is left to
// the caller.
qsizetype PdfAppender::valueOf(const QByteArray &d, const QByteArray &key)
{
    qsizetype i = skipWhite(d, 0);
    if (d.mid(i, 2) != "<<")
        return -1;
    i += 2;
    for (;;) {
        i = skipWhite(d, i);
        if (i >= d.size() || d[i] != '/')
            return -1;
        const qsizetype keyEnd = skipToken(d, i);
        const qsizetype value = skipWhite(d, keyEnd);
        if (QByteArray::fromRawData(d.constData() + i, keyEnd - i) == key)
            return value;
        i = skipObject(d, value);
        if (i < 0)
            return -1;
    }
}

std::optional<QByteArray> PdfAppender::literalString(const QByteArray &d, qsizetype at)
{
    if (at >= d.size() || d[at] != '(')
        return std::nullopt;
    QByteArray out;
    int depth = 1;
    for (qsizetype i = at + 1; i < d.size(); ++i) {
        const char c = d[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                return out;
        } else if (c == '\\') {
            if (++i >= d.size())
                return std::nullopt;
            const char e = d[i];
            switch (e) {
            case 'n':
                out += '\n';
                continue;
            case 'r':
                out += '\r';
                continue;
            case 't':
                out += '\t';
                continue;
            case 'b':
                out += '\b';
                continue;
            case 'f':
                out += '\f';
                continue;
            case '\r':
                // A backslash before a line end continues the line and adds nothing; CR LF counts
                // as one line end.
                if (i + 1 < d.size() && d[i + 1] == '\n')
                    ++i;
                continue;
            case '\n':
                continue;
            default:
                break;
            }
            if (e >= '0' && e <= '7') {
                int value = 0;
                int digits = 0;
                // Takes up to three octal digits: 101 gives 65, and 777 gives 511, which is cut to
                // 255. The loop stops one past the last digit, so the step back below balances the
                // increment of the for loop.
                while (digits < 3 && i < d.size() && d[i] >= '0' && d[i] <= '7') {
                    value = value * 8 + (d[i] - '0');
                    ++i;
                    ++digits;
                }
                --i;
                out += char(value & 0xFF);
            } else {
                out += e;
            }
            continue;
        }
        out += c;
    }
    return std::nullopt;
}

QByteArray PdfAppender::textString(const QString &text)
{
    // Printable ASCII goes out as an escaped literal, and an empty text as "()". Anything else
    // becomes hexadecimal UTF-16BE behind the byte order mark, so U+00E9 alone gives the digits
    // FEFF00E9.
    const bool printable = std::all_of(text.begin(), text.end(),
                                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
    if (printable) {
        QByteArray out("(");
        for (QChar c : text) {
            if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('\\'))
                out += '\\';
            out += char(c.unicode());
        }
        return out + ')';
    }
    QByteArray utf16be("\xFE\xFF");
    for (QChar c : text) {
        utf16be += char(c.unicode() >> 8);
        utf16be += char(c.unicode() & 0xFF);
    }
    return '<' + utf16be.toHex().toUpper() + '>';
}

QByteArray PdfAppender::finish() const
{
    // The identifier is a digest of the content, so the same document gives the same one.
    QCryptographicHash digest(QCryptographicHash::Md5);
    digest.addData(m_pdf);
    for (const QByteArray &body : m_updated)
        digest.addData(body);
    const QByteArray id = digest.result();

    QByteArray out;
    qsizetype total = m_pdf.size() + 512;
    for (const QByteArray &body : m_updated)
        total += body.size() + 32;
    out.reserve(total);
    out += m_pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    QMap<int, qsizetype> offsets;
    for (auto it = m_updated.constBegin(); it != m_updated.constEnd(); ++it) {
        // The output begins with the whole old file, so its size is the absolute offset of the
        // object about to be written.
        offsets.insert(it.key(), out.size());
        out += QByteArray::number(it.key()) + " 0 obj\n" + it.value() + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n";
    for (auto it = offsets.constBegin(); it != offsets.constEnd();) {
        auto run = it;
        int count = 0;
        // Consecutive numbers form one subsection, which relies on the map's ascending order:
        // objects 3, 4 and 9 give "3 2" and "9 1".
        while (run != offsets.constEnd() && run.key() == it.key() + count) {
            ++run;
            ++count;
        }
        out += QByteArray::number(it.key()) + ' ' + QByteArray::number(count) + '\n';
        // Each entry must be exactly 20 bytes: ten digits, then ten more characters including the
        // line end.
        for (; it != run; ++it)
            out += QByteArray::number(it.value()).rightJustified(10, '0') + " 00000 n \n";
    }
    const QByteArray hex = '<' + id.toHex() + '>';
    // /Size is repeated as it was read, so the object numbers in m_updated must be below m_size.
    out += "trailer\n<< /Size " + QByteArray::number(m_size) + " /Root " + QByteArray::number(m_root) + " 0 R";
    if (m_info)
        out += " /Info " + QByteArray::number(*m_info) + " 0 R";
    // /Prev leads readers to the old table for the objects not rewritten here.
    out += " /Prev " + QByteArray::number(m_xref) + " /ID [" + hex + ' ' + hex + "] >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace quillane::pdf
