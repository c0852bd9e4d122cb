#pragma once

#include "platform/core/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace quillane::json {

// Why a JSON value could not be read as the record asked for. Readers fail as a whole: a record
// with one bad field does not read.
struct DecodingError
{
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };
    Kind kind = Kind::dataCorrupted;
    QStringList codingPath; // keys (and list indexes as text) from the root to the bad value
    QString description;

    static DecodingError typeMismatch(const QStringList &path, const QString &description);
    static DecodingError keyNotFound(const QStringList &path, const QString &key);
    static DecodingError valueNotFound(const QStringList &path, const QString &description);
    static DecodingError dataCorrupted(const QStringList &path, const QString &description);
    // The same error seen one level further out (the key of the field that held the value).
    DecodingError prefixed(const QString &key) const;
    // "keyNotFound at a.b: ..." for logs.
    QString toString() const;
};

template <typename T>
using Decoded = Result<T, DecodingError>;

// --- Writing and parsing documents ---------------------------------------------------------------
// Compact JSON with forward slashes escaped ("\/"), as every stored list and record is written.
QByteArray encode(const QJsonObject &object);
QByteArray encode(const QJsonArray &array);
QByteArray encode(const QJsonValue &value);
// Any valid JSON text; invalid text fails with dataCorrupted.
Decoded<QJsonValue> parse(const QByteArray &bytes);

// The first elements of a stored list, so that a list longer than its store keeps is never parsed
// whole: `text` is the text of an array of them alone.
struct ArrayHead
{
    QByteArray text;
    // The text ended inside the array before `count` elements (read only up to a bound, or cut
    // short): it is closed after its last whole element, and what followed is missing.
    bool endedEarly = false;
};
// The JSON array in `text` cut after its first `count` elements and closed again; the text as it is
// when it holds no more, or when it is not an array that far (the parse then says what is wrong).
ArrayHead arrayHead(const QByteArray &text, qsizetype count);
// The JSON text of an array of `elements` (each the JSON text of one) in order, leaving out each
// that would take the text past `maxBytes`: a store writes no more than its read takes in.
struct ArrayWithin
{
    QByteArray text;
    QList<qsizetype> leftOut; // the indexes of the elements left out, in order
};
ArrayWithin arrayWithin(const QList<QByteArray> &elements, qint64 maxBytes);

// --- Dates: seconds since 2001-01-01 00:00:00 UTC, a JSON number --------------------------------
double secondsSinceReferenceDate(const QDateTime &date);
QDateTime dateFromSecondsSinceReferenceDate(double seconds);
QJsonValue dateToJson(const QDateTime &date);
Decoded<QDateTime> dateFromJson(const QJsonValue &value);

// --- UUIDs: "8-4-4-4-12" text, written upper-case, read in either case --------------------------
QString uuidText(const QUuid &id);
std::optional<QUuid> uuidFromText(const QString &text);
QJsonValue uuidToJson(const QUuid &id);
Decoded<QUuid> uuidFromJson(const QJsonValue &value);

// --- Raw data: Base64 text -----------------------------------------------------------------------
QJsonValue dataToJson(const QByteArray &data);
Decoded<QByteArray> dataFromJson(const QJsonValue &value);

// --- URLs: absolute URL text ("file:///home/...") -----------------------------------------------
QJsonValue urlToJson(const QUrl &url);
Decoded<QUrl> urlFromJson(const QJsonValue &value);

// --- Plain values --------------------------------------------------------------------------------
Decoded<QString> stringFromJson(const QJsonValue &value);
Decoded<bool> boolFromJson(const QJsonValue &value);
// Whole numbers only (3.0 reads as 3, 3.5 fails), within the range of int.
Decoded<int> intFromJson(const QJsonValue &value);
Decoded<qint64> int64FromJson(const QJsonValue &value);
Decoded<QJsonObject> objectFromJson(const QJsonValue &value);
Decoded<QStringList> stringListFromJson(const QJsonValue &value);

// A list read as a whole: one bad element fails the list.
template <typename T>
Decoded<QList<T>> listFromJson(const QJsonValue &value, const std::function<Decoded<T>(const QJsonValue &)> &element)
{
    if (!value.isArray())
        return DecodingError::typeMismatch({}, QStringLiteral("Expected an array."));
    const QJsonArray array = value.toArray();
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        Decoded<T> r = element(array.at(i));
        if (!r)
            return r.error().prefixed(QString::number(i));
        out.append(std::move(r).value());
    }
    return out;
}

// --- Fields of an object -------------------------------------------------------------------------
// Reads a required key: a missing key fails with keyNotFound, null with valueNotFound, and the
// reader's own failure is reported at the key.
template <typename T>
Decoded<T> requiredField(const QJsonObject &object, const QString &key,
                         const std::function<Decoded<T>(const QJsonValue &)> &reader)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return DecodingError::keyNotFound({}, key);
    if (it->isNull())
        return DecodingError::valueNotFound({key}, QStringLiteral("Expected a value but found null."));
    Decoded<T> r = reader(*it);
    if (!r)
        return r.error().prefixed(key);
    return r;
}

// Reads an optional key: missing or null gives an absent value; a present value of the wrong
// shape fails (it is not silently dropped).
template <typename T>
Decoded<std::optional<T>> optionalField(const QJsonObject &object, const QString &key,
                                        const std::function<Decoded<T>(const QJsonValue &)> &reader)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull())
        return std::optional<T>();
    Decoded<T> r = reader(*it);
    if (!r)
        return r.error().prefixed(key);
    return std::optional<T>(std::move(r).value());
}

// Writes a key only when the value is present: absent optional fields are left out.
template <typename T, typename Writer>
void putOptional(QJsonObject &object, const QString &key, const std::optional<T> &value, Writer write)
{
    if (value)
        object.insert(key, write(*value));
}

inline void putOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

} // namespace quillane::json
