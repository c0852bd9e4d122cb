/*
 * Converts between JSON text and typed values. Incoming bytes go through parse to a single
 * QJsonValue, which the FromJson readers check for kind and range, answering with a value or a
 * DecodingError. Outgoing values pass through the ToJson writers and encode. The readers here
 * report an empty path, to which a caller can add its own key with prefixed. arrayHead and
 * arrayWithin work on raw text instead, cutting a list short or joining elements already encoded.
 */
#include "Vellumcraft/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace quillane::json {

namespace {
// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
constexpr qint64 kReferenceDateMs = 978307200000LL;
// Far beyond any real date, and still exact in a double: keeps conversions from overflowing.
constexpr double kLargestSeconds = 1.0e12;
} // namespace

DecodingError DecodingError::typeMismatch(const QStringList &path, const QString &description)
{
    return {Kind::typeMismatch, path, description};
}

DecodingError DecodingError::keyNotFound(const QStringList &path, const QString &key)
{
    return {Kind::keyNotFound, path, QStringLiteral("No value associated with key \"%1\".").arg(key)};
}

DecodingError DecodingError::valueNotFound(const QStringList &path, const QString &description)
{
    return {Kind::valueNotFound, path, description};
}

DecodingError DecodingError::dataCorrupted(const QStringList &path, const QString &description)
{
    return {Kind::dataCorrupted, path, description};
}

DecodingError DecodingError::prefixed(const QString &key) const
{
    DecodingError e = *this;
    // Errors start at the innermost value and gain keys on the way out, so the outer key goes in
    // front: "date" prefixed with "note" prints as note.date.
    e.codingPath.prepend(key);
    return e;
}

QString DecodingError::toString() const
{
    // Indexed by the number of kind, so this order must stay that of the Kind enumeration.
    static const char *const names[] = {"typeMismatch", "valueNotFound", "keyNotFound", "dataCorrupted"};
    return QStringLiteral("%1 at %2: %3").arg(QLatin1String(names[int(kind)]), codingPath.join(u'.'), description);
}

// --- Documents ------------------------------------------------------------------------------------

namespace {
QByteArray escapeSlashes(QByteArray compact)
{
    // A slash can only stand inside a string in JSON text, so escaping every one keeps it valid.
    return compact.replace("/", "\\/");
}
} // namespace

QByteArray encode(const QJsonObject &object)
{
    // QJsonObject keeps its keys sorted, so equal objects encode to the same bytes.
    return escapeSlashes(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QByteArray encode(const QJsonArray &array)
{
    return escapeSlashes(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QByteArray encode(const QJsonValue &value)
{
    if (value.isObject())
        return encode(value.toObject());
    if (value.isArray())
        return encode(value.toArray());
    // A lone scalar: write it inside a list and take the list's brackets off.
    QByteArray inList = encode(QJsonArray{value});
    // For 5 the list is "[5]", and dropping the first and last byte leaves "5".
    return inList.mid(1, inList.size() - 2);
}

Decoded<QJsonValue> parse(const QByteArray &bytes)
{
    // Wrapping in a list lets top-level scalars through too; anything that is not exactly one
    // value (such as "1,2") then shows as a list of another length.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + bytes + "]", &error);
    // Empty input becomes "[]", whose size of 0 is refused here as well.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return DecodingError::dataCorrupted({}, QStringLiteral("The given data was not valid JSON."));
    return QJsonValue(doc.array().at(0));
}

// Scans bytes without parsing them, so it can cut a list whose end is missing. With a count of 2,
// "[1,2,3]" gives "[1,2]"; a list that closes before that many separating commas comes back
// unchanged, as does text that doesn't start with a bracket. The true flag in the last return
// marks text that ended before its list closed.
ArrayHead arrayHead(const QByteArray &text, qsizetype count)
{
    qsizetype at = 0;
    while (at < text.size() && QChar::isSpace(uchar(text[at])))
        ++at;
    if (at == text.size() || text[at] != '[')
        return {text};
    // Counts the levels open inside the outer list; its own bracket is not included, so commas at
    // depth 0 separate its elements.
    int depth = 0;
    bool inString = false;
    qsizetype elements = 0;
    qsizetype wholeEnd = -1; // just past the last element known to be whole
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            // Step over the escaped character, or the quote in \" would seem to end the string and
            // later commas and brackets would be miscounted.
            if (c == '\\')
                ++at;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            // A closing bracket met at depth 0 is the outer list's own, so nothing needs cutting.
            // Otherwise the decrement has already happened when the next test looks for the end of
            // a nested element.
            if (depth-- == 0)
                return {text};
            if (depth == 0)
                wholeEnd = at + 1;
        } else if (c == ',' && depth == 0) {
            wholeEnd = at;
            if (++elements == count)
                return {text.left(at) + ']'};
        }
    }
    // A scalar counts as whole only once a comma follows it, because a number might have had more
    // digits: "[1,2" gives "[1]". A nested list or object counts as soon as it closes. With no
    // whole element the result is "[]".
    QByteArray head = wholeEnd < 0 ? QByteArrayLiteral("[") : text.left(wholeEnd);
    head += ']';
    return {head, true};
}

ArrayWithin arrayWithin(const QList<QByteArray> &elements, qint64 maxBytes)
{
    ArrayWithin within{"[", {}};
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const QByteArray &element = elements.at(i);
        // One byte more for the comma or the closing bracket after it.
        if (within.text.size() + element.size() + 1 > maxBytes) {
            // Only this element is skipped; a shorter one later may still be taken. leftOut holds
            // positions in the input list, in rising order.
            within.leftOut.append(i);
            continue;
        }
        // A size of 1 means just the opening bracket, so the first element taken gets no comma
        // even when earlier ones were left out.
        if (within.text.size() > 1)
            within.text += ',';
        within.text += element;
    }
    within.text += ']';
    return within;
}

// --- Dates ----------------------------------------------------------------------------------------

double secondsSinceReferenceDate(const QDateTime &date)
{
    // Half a second past the reference date gives 0.5, and earlier dates are negative.
    return double(date.toMSecsSinceEpoch() - kReferenceDateMs) / 1000.0;
}

QDateTime dateFromSecondsSinceReferenceDate(double seconds)
{
    // NaN and the infinities become the reference date itself. This must come before the clamp,
    // which would let NaN through to the rounding.
    if (!std::isfinite(seconds))
        seconds = 0;
    // At the limit, 1e12 seconds make 1e15 milliseconds, which leaves ample room in qint64 for
    // adding the reference date.
    seconds = std::clamp(seconds, -kLargestSeconds, kLargestSeconds);
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)) + kReferenceDateMs);
}

QJsonValue dateToJson(const QDateTime &date)
{
    return secondsSinceReferenceDate(date);
}

Decoded<QDateTime> dateFromJson(const QJsonValue &value)
{
    if (!value.isDouble())
        return DecodingError::typeMismatch({}, QStringLiteral("Expected to decode Double but found another kind."));
    const double s = value.toDouble();
    // Out-of-range numbers are refused here, whereas the conversion called below would silently
    // clamp them.
    if (!std::isfinite(s) || std::abs(s) > kLargestSeconds)
        return DecodingError::dataCorrupted({}, QStringLiteral("Date out of range."));
    return dateFromSecondsSinceReferenceDate(s);
}

// --- UUIDs ----------------------------------------------------------------------------------------

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString &text)
{
    // QUuid::fromString takes other spellings too, such as one in braces, so the length and shape
    // are checked first to admit only the plain hyphenated form. Hex digits of either case pass.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = text.at(i);
        const bool hyphen = (i == 8 || i == 13 || i == 18 || i == 23);
        // Characters beyond ASCII are passed as 0, which is no hex digit and stays within the
        // range isxdigit accepts.
        if (hyphen ? c != u'-' : !isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0))
            return std::nullopt;
    }
    const QUuid id = QUuid::fromString(text);
    return id;
}

QJsonValue uuidToJson(const QUuid &id)
{
    return uuidText(id);
}

Decoded<QUuid> uuidFromJson(const QJsonValue &value)
{
    if (!value.isString())
        return DecodingError::typeMismatch({}, QStringLiteral("Expected to decode String but found another kind."));
    if (auto id = uuidFromText(value.toString()))
        return *id;
    return DecodingError::dataCorrupted({}, QStringLiteral("Attempted to decode UUID from invalid UUID string."));
}

// --- Data -----------------------------------------------------------------------------------------

QJsonValue dataToJson(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64());
}

Decoded<QByteArray> dataFromJson(const QJsonValue &value)
{
    if (!value.isString())
        return DecodingError::typeMismatch({}, QStringLiteral("Expected to decode String but found another kind."));
    // Qt's default skips characters outside the Base64 alphabet; aborting refuses damaged text
    // instead of decoding it to different bytes.
    auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return DecodingError::dataCorrupted({}, QStringLiteral("Encountered Data is not valid Base64."));
    return *decoded;
}

// --- URLs -----------------------------------------------------------------------------------------

QJsonValue urlToJson(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

Decoded<QUrl> urlFromJson(const QJsonValue &value)
{
    if (!value.isString())
        return DecodingError::typeMismatch({}, QStringLiteral("Expected to decode String but found another kind."));
    const QUrl url(value.toString(), QUrl::StrictMode);
    // Qt asks for no scheme in a valid URL, so a relative reference such as "notes/a.pdf" passes.
    if (value.toString().isEmpty() || !url.isValid())
        return DecodingError::dataCorrupted({}, QStringLiteral("Invalid URL string."));
    return url;
}

// --- Plain values ---------------------------------------------------------------------------------

namespace {
DecodingError kindMismatch(const char *expected)
{
    return DecodingError::typeMismatch(
        {}, QStringLiteral("Expected to decode %1 but found another kind.").arg(QLatin1String(expected)));
}
} // namespace

Decoded<QString> stringFromJson(const QJsonValue &value)
{
    if (!value.isString())
        return kindMismatch("String");
    return value.toString();
}

Decoded<bool> boolFromJson(const QJsonValue &value)
{
    if (!value.isBool())
        return kindMismatch("Bool");
    return value.toBool();
}

Decoded<qint64> int64FromJson(const QJsonValue &value)
{
    if (!value.isDouble())
        return kindMismatch("Int");
    // Whole numbers pass however they were written, so 3.0 gives 3 while 3.5 is refused. Going
    // through a double means that integers beyond 2^53 may be rounded.
    const double d = value.toDouble();
    // 2^63 itself is not representable as qint64, hence the strict upper bound.
    if (!std::isfinite(d) || d != std::floor(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        return DecodingError::dataCorrupted({}, QStringLiteral("Number does not fit in Int."));
    return qint64(d);
}

Decoded<int> intFromJson(const QJsonValue &value)
{
    Decoded<qint64> n = int64FromJson(value);
    if (!n)
        return n.error();
    // Checked before narrowing: 3000000000 fits qint64 but not a 32-bit int, and the cast would
    // change its value.
    if (n.value() < std::numeric_limits<int>::min() || n.value() > std::numeric_limits<int>::max())
        return DecodingError::dataCorrupted({}, QStringLiteral("Number does not fit in Int."));
    return int(n.value());
}

Decoded<QJsonObject> objectFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return kindMismatch("Dictionary");
    return value.toObject();
}

Decoded<QStringList> stringListFromJson(const QJsonValue &value)
{
    // stringFromJson serves as the reader for the elements, and a list error is handed on as it
    // came.
    Decoded<QList<QString>> list = listFromJson<QString>(value, &stringFromJson);
    if (!list)
        return list.error();
    return QStringList(std::move(list).value());
}

} // namespace quillane::json
