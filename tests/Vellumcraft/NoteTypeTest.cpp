/*
 * Pins the note types to fixed ids, names and order, then checks how they compare, how they are
 * found and how they are read from JSON. The id carries identity through the whole file: equality
 * and hashing look at nothing else. For that reason the tests compare names separately wherever a
 * name matters, since two equal note types may still be named differently. Lookup by id, lookup by
 * legacy name and JSON reading all report failure through an empty or failed result.
 */
#include "Vellumcraft/NoteType.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {
// The fixed part is 34 characters long and the argument must bring exactly two hex digits to make
// the 36 of a full UUID; with "0A" the last group reads 00000000000A. Another length would not
// parse and QUuid::fromString would return a null id.
QUuid builtInId(const char *lastTwo)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-0000000000") + QLatin1String(lastTwo));
}
} // namespace

TEST(NoteType, fifteenBuiltInsWithFixedIdsInTwoLists)
{
    struct Case
    {
        const NoteType &type;
        const char *id;
        const char *name;
    };
    const Case cases[] = {
        {NoteType::fileNote(), "01", "File Note"},
        {NoteType::telephoneAttendance(), "02", "Telephone Attendance"},
        {NoteType::conferenceNote(), "03", "Conference Note"},
        {NoteType::adviceNote(), "04", "Advice Note"},
        {NoteType::capacityNote(), "05", "Capacity Note"},
        {NoteType::settlementNote(), "06", "Settlement Note"},
        {NoteType::consultationNote(), "07", "Consultation Note"},
        {NoteType::clinicalNote(), "08", "Clinical Note"},
        {NoteType::phoneCall(), "09", "Phone Call"},
        {NoteType::meetingNote(), "0A", "Meeting Note"},
        {NoteType::siteInspection(), "0B", "Site Inspection"},
        {NoteType::clientMeeting(), "0C", "Client Meeting"},
        {NoteType::emailSummary(), "0D", "Email Summary"},
        {NoteType::propertyInspection(), "0E", "Property Inspection"},
        {NoteType::reviewNote(), "0F", "Review Note"},
    };
    // Stops the test here if the list has another length, because the loop below reads at(i) up to
    // index 14.
    ASSERT_EQ(NoteType::allBuiltIns().size(), 15);
    for (qsizetype i = 0; i < 15; ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(c.type.id(), builtInId(c.id)) << c.name;
        EXPECT_EQ(c.type.name(), QLatin1String(c.name));
        EXPECT_TRUE(c.type.isBuiltIn());
        // The row number is part of the expectation: the table above must stay in the order of
        // allBuiltIns().
        EXPECT_EQ(NoteType::allBuiltIns().at(i).name(), QLatin1String(c.name));
    }
    // The first six types, ids 01 to 06, are the legal defaults and the other nine follow, so the
    // two lists joined give the full list. The comparison covers ids and order, since equality
    // ignores names.
    EXPECT_EQ(NoteType::legalDefaults(), NoteType::allBuiltIns().mid(0, 6));
    EXPECT_EQ(NoteType::additionalBuiltIns(), NoteType::allBuiltIns().mid(6));
    // Compared as text because a QUuid keeps no letter case. The written form has capital hex
    // letters, whereas QUuid::toString would give lower-case ones.
    EXPECT_EQ(NoteType::meetingNote().toJson().value(QStringLiteral("id")).toString(),
              QStringLiteral("00000000-0000-0000-0000-00000000000A"));
}

TEST(NoteType, identityIsTheIdAlone)
{
    const NoteType renamed(NoteType::telephoneAttendance().id(), QStringLiteral("Call"), false);
    EXPECT_EQ(renamed, NoteType::telephoneAttendance());
    // Equal values must hash alike, or a QHash or QSet would hold the same type twice.
    EXPECT_EQ(qHash(renamed), qHash(NoteType::telephoneAttendance()));
    // The reverse case: the same name under a fresh id is a different type.
    EXPECT_NE(NoteType(QUuid::createUuid(), QStringLiteral("File Note"), false), NoteType::fileNote());
}

TEST(NoteType, findsBuiltInsByIdAndLegacyName)
{
    // Both spellings of the id parse to the same QUuid, so letter case plays no part in this
    // lookup.
    EXPECT_EQ(NoteType::builtIn(builtInId("0B"))->name(), QStringLiteral("Site Inspection"));
    EXPECT_EQ(NoteType::builtIn(builtInId("0b"))->name(), QStringLiteral("Site Inspection"));
    // Hex 10 is 16, one past the last built-in id, 0F.
    EXPECT_FALSE(NoteType::builtIn(builtInId("10")));
    EXPECT_FALSE(NoteType::builtIn(QUuid::createUuid()));

    struct Case
    {
        QString name;
        std::optional<NoteType> expected;
    };
    // Legacy names match exactly, including case and trailing space. "Custom" with the single
    // ellipsis character reads as a file note, while three full stops give nothing. "Phone Call"
    // is a built-in name but not a legacy one.
    const Case cases[] = {
        {QStringLiteral("File Note"), NoteType::fileNote()},
        {QStringLiteral("Telephone Attendance"), NoteType::telephoneAttendance()},
        {QStringLiteral("Settlement Note"), NoteType::settlementNote()},
        {QStringLiteral("Custom\u2026"), NoteType::fileNote()},
        {QStringLiteral("Custom..."), std::nullopt},
        {QStringLiteral("file note"), std::nullopt},
        {QStringLiteral("File Note "), std::nullopt},
        {QStringLiteral("Phone Call"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NoteType::fromLegacyName(c.name), c.expected) << c.name.toStdString();
}

TEST(NoteType, strictJson)
{
    const QString id = QStringLiteral("00000000-0000-0000-0000-000000000002");
    // A built-in id with a different name and an unknown key: reading keeps the name "Call" and
    // ignores the extra key.
    const QJsonObject call{{QStringLiteral("id"), id},
                           {QStringLiteral("name"), QStringLiteral("Call")},
                           {QStringLiteral("isBuiltIn"), true},
                           {QStringLiteral("extra"), 1}};
    const auto read = NoteType::fromJson(call);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), NoteType::telephoneAttendance());
    // The equality check above would pass with any name, so the name needs its own check.
    EXPECT_EQ(read.value().name(), QStringLiteral("Call"));

    const NoteType custom(QUuid::createUuid(), QStringLiteral("Mediation"), false);
    const auto roundTrip = NoteType::fromJson(custom.toJson());
    EXPECT_EQ(roundTrip.value(), custom);
    EXPECT_EQ(roundTrip.value().name(), custom.name());
    EXPECT_FALSE(roundTrip.value().isBuiltIn());
    EXPECT_EQ(custom.toJson().size(), 3);

    // Both helpers work on a copy of the valid object, so a case differs from it by a single key.
    auto without = [&](const char *key) {
        QJsonObject o = call;
        o.remove(QLatin1String(key));
        return o;
    };
    auto with = [&](const char *key, const QJsonValue &v) {
        QJsonObject o = call;
        o.insert(QLatin1String(key), v);
        return o;
    };
    // Types are not converted: the text "true" and the number 1 are both refused for isBuiltIn.
    // The last two values are not objects at all.
    const QJsonValue bad[] = {
        without("isBuiltIn"),
        without("id"),
        without("name"),
        with("isBuiltIn", QStringLiteral("true")),
        with("isBuiltIn", 1),
        with("name", 5),
        with("id", QStringLiteral("not-a-uuid")),
        with("id", QJsonValue::Null),
        QJsonValue(QStringLiteral("File Note")),
        QJsonArray{},
    };
    for (const QJsonValue &v : bad)
        EXPECT_FALSE(NoteType::fromJson(v).ok());
    // Lower-case ids read too.
    EXPECT_TRUE(NoteType::fromJson(with("id", QStringLiteral("00000000-0000-0000-0000-00000000000a"))).ok());
}
