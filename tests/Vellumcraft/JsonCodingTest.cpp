/*
 * Pins the JSON conventions that saved records depend on: how dates, identifiers, bytes and URLs
 * are written, and which inputs are refused. Conversions return a result that holds either a value
 * or a DecodingError, and the tests read ok() or the matching side of it. The later tests combine
 * these conversions through requiredField and optionalField, which look up a key, apply the given
 * reader and record where a failure happened.
 */
#include "Vellumcraft/JsonCoding.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

using namespace quillane;
using quillane::json::DecodingError;

TEST(JsonCoding, datesAreSecondsSince2001)
{
    EXPECT_EQ(json::secondsSinceReferenceDate(fixtures::utc(2001, 1, 1, 0, 0)), 0.0);
    EXPECT_EQ(json::secondsSinceReferenceDate(fixtures::utc(2001, 1, 1, 0, 1)), 60.0);
    // Moments before the reference date are negative: one minute before midnight gives -60.
    EXPECT_EQ(json::secondsSinceReferenceDate(fixtures::utc(2000, 12, 31, 23, 59)), -60.0);
    // 9138 days after 1 January 2001 make 789523200 seconds, and 3:30:15 adds 12615. The 250
    // milliseconds are exactly .25 in binary, which is why the doubles can be compared for
    // equality.
    const QDateTime t = fixtures::utc(2026, 1, 8, 3, 30, 15).addMSecs(250);
    EXPECT_EQ(json::secondsSinceReferenceDate(t), 789535815.25);
    EXPECT_EQ(json::dateFromJson(json::dateToJson(t)).value(), t);
    // Any JSON number reads back, whole or not.
    EXPECT_EQ(json::dateFromJson(QJsonValue(0)).value(), fixtures::utc(2001, 1, 1, 0, 0));
    EXPECT_FALSE(json::dateFromJson(QJsonValue(QStringLiteral("2026-01-08"))).ok());
    // A number that is too large for a date must be an error, not a wrapped or invalid date.
    EXPECT_FALSE(json::dateFromJson(QJsonValue(1e300)).ok());
}

TEST(JsonCoding, uuidsAreUpperCaseTextsReadInEitherCase)
{
    // QUuid itself accepts braces and lower case; the JSON form has neither, so writing has to
    // convert.
    const QUuid id = QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    EXPECT_EQ(json::uuidToJson(id).toString(), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    struct Case
    {
        QString text;
        bool ok;
    };
    // Letter case is free but the shape is fixed: braces and missing hyphens are refused, although
    // QUuid can read the braced form. The last text of full length ends in G, which is not a hex
    // digit.
    const Case cases[] = {
        {QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"), true},
        {QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"), true},
        {QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), false},
        {QStringLiteral("6F9619FF8B86D011B42D00C04FC964FF"), false},
        {QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FG"), false},
        {QString(), false},
    };
    for (const Case &c : cases) {
        const auto r = json::uuidFromJson(c.text);
        // Stops the test on a mismatch, so that the lines below read only the side of the result
        // that is set.
        ASSERT_EQ(r.ok(), c.ok) << c.text.toStdString();
        if (c.ok)
            EXPECT_EQ(r.value(), id);
        else
            EXPECT_EQ(r.error().kind, DecodingError::Kind::dataCorrupted);
    }
    // A number is the wrong JSON type, which is reported differently from a text that is not a
    // valid identifier.
    EXPECT_EQ(json::uuidFromJson(QJsonValue(5)).error().kind, DecodingError::Kind::typeMismatch);
}

TEST(JsonCoding, dataIsBase64AndUrlsAreAbsoluteTexts)
{
    // The length is passed explicitly because the first byte is zero and would otherwise end the
    // string at once.
    const QByteArray bytes("\x00\xFFlogo", 6);
    const QJsonValue encoded = json::dataToJson(bytes);
    EXPECT_EQ(encoded.toString(), QStringLiteral("AP9sb2dv"));
    EXPECT_EQ(json::dataFromJson(encoded).value(), bytes);
    // The space and the exclamation mark lie outside the base64 alphabet, and decoding must fail
    // instead of skipping them.
    EXPECT_FALSE(json::dataFromJson(QStringLiteral("not base64!")).ok());

    // The # in the file name has to be written as %23; left bare it would start a URL fragment and
    // cut the path short when read back.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/home/ann/Matters/013456 - SMITH John/Note #1.pdf"));
    const QJsonValue text = json::urlToJson(url);
    EXPECT_EQ(text.toString(), QStringLiteral("file:///home/ann/Matters/013456%20-%20SMITH%20John/Note%20%231.pdf"));
    EXPECT_EQ(json::urlFromJson(text).value().toLocalFile(), url.toLocalFile());
}

TEST(JsonCoding, writesCompactWithEscapedSlashesAndReadsAnyValidShape)
{
    QJsonObject object{{QStringLiteral("path"), QStringLiteral("a/b")}, {QStringLiteral("n"), 1}};
    // An empty optional adds no key at all, not a null, so "absent" does not show up in the
    // written text.
    json::putOptional(object, QStringLiteral("absent"), std::optional<QString>());
    json::putOptional(object, QStringLiteral("present"), std::optional<QString>(QStringLiteral("x")));
    const QByteArray written = json::encode(object);
    // The keys come out sorted, since QJsonObject keeps them in that order, and that makes the
    // exact bytes predictable.
    EXPECT_EQ(written, QByteArray(R"({"n":1,"path":"a\/b","present":"x"})"));
    EXPECT_EQ(json::parse(written).value().toObject(), object);

    // Pretty-printed, reordered and with unescaped slashes: the same record.
    const auto pretty = json::parse("{\n  \"present\" : \"x\",\n  \"path\" : \"a/b\",\n  \"n\" : 1.0\n}");
    EXPECT_EQ(pretty.value().toObject(), object);

    // A lone value is accepted at the top level; it need not be wrapped in an object or array.
    EXPECT_EQ(json::parse("\"a/b\"").value().toString(), QStringLiteral("a/b"));
    EXPECT_EQ(json::encode(QJsonValue(QStringLiteral("a/b"))), QByteArray(R"("a\/b")"));
    // Covers text that stops early, a second value after the first, and a key with no value.
    for (const char *bad : {"", "{", "1,2", "[1],[2]", "{\"a\":}", "nul"})
        EXPECT_FALSE(json::parse(bad).ok()) << bad;
}

TEST(JsonCoding, fieldsReportWhatWentWrongAndWhere)
{
    // Each entry sets up one outcome: a good text, a number that is not whole, a null, and a list
    // whose second item has the wrong type.
    const QJsonObject object{{QStringLiteral("name"), QStringLiteral("x")},
                             {QStringLiteral("count"), 2.5},
                             {QStringLiteral("none"), QJsonValue::Null},
                             {QStringLiteral("list"), QJsonArray{QStringLiteral("a"), 3}}};
    EXPECT_EQ(json::requiredField<QString>(object, QStringLiteral("name"), &json::stringFromJson).value(),
              QStringLiteral("x"));

    // A key that is not there and a key that holds null are separate errors for a required field:
    // keyNotFound here, valueNotFound for "none" below.
    const auto missing = json::requiredField<QString>(object, QStringLiteral("other"), &json::stringFromJson);
    EXPECT_EQ(missing.error().kind, DecodingError::Kind::keyNotFound);

    const auto wrongKind = json::requiredField<bool>(object, QStringLiteral("name"), &json::boolFromJson);
    EXPECT_EQ(wrongKind.error().kind, DecodingError::Kind::typeMismatch);
    EXPECT_EQ(wrongKind.error().codingPath, QStringList{QStringLiteral("name")});

    EXPECT_EQ(json::requiredField<QString>(object, QStringLiteral("none"), &json::stringFromJson).error().kind,
              DecodingError::Kind::valueNotFound);
    EXPECT_FALSE(json::requiredField<int>(object, QStringLiteral("count"), &json::intFromJson).ok());

    // For an optional field both cases succeed and hold no value. A value of the wrong type is
    // still an error, so bad data is not mistaken for missing data.
    EXPECT_FALSE(
        json::optionalField<QString>(object, QStringLiteral("other"), &json::stringFromJson).value().has_value());
    EXPECT_FALSE(
        json::optionalField<QString>(object, QStringLiteral("none"), &json::stringFromJson).value().has_value());
    EXPECT_FALSE(json::optionalField<bool>(object, QStringLiteral("name"), &json::boolFromJson).ok());

    // The path runs from the outside in: the field name, then the item's position as text. The 3
    // sits at position 1, so the path is "list", "1".
    const auto list = json::requiredField<QStringList>(object, QStringLiteral("list"), &json::stringListFromJson);
    EXPECT_EQ(list.error().codingPath, (QStringList{QStringLiteral("list"), QStringLiteral("1")}));
}

TEST(JsonCoding, wholeNumbers)
{
    // JSON does not tell 3 from 3.0, so it is the value that must be whole, not its spelling.
    EXPECT_EQ(json::intFromJson(QJsonValue(3.0)).value(), 3);
    EXPECT_EQ(json::intFromJson(QJsonValue(-6)).value(), -6);
    EXPECT_FALSE(json::intFromJson(QJsonValue(3.5)).ok());
    // 1e12 is whole but beyond the range of int, which ends near 2.1e9. The same number fits int64
    // on the next line.
    EXPECT_FALSE(json::intFromJson(QJsonValue(1e12)).ok());
    EXPECT_EQ(json::int64FromJson(QJsonValue(1e12)).value(), 1000000000000LL);
    EXPECT_FALSE(json::intFromJson(QJsonValue(QStringLiteral("3"))).ok());
}
