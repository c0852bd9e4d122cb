/*
 * Defines the built-in note types, looks them up by id or by stored name, and converts a type to
 * and from JSON. One static table feeds the named accessors and the three lists, so its order
 * matters throughout. The table and lists are made on first use and live until the program ends,
 * so the references handed out stay valid.
 */
#include "Vellumcraft/NoteType.h"

namespace quillane {

namespace {

// The number becomes the last twelve hex digits of the id: 0x0A gives
// "00000000-0000-0000-0000-00000000000A". Ids are thus the same in every run, so a stored id still
// finds its type.
NoteType makeBuiltIn(int number, const char *name)
{
    const QString id = QStringLiteral("00000000-0000-0000-0000-%1").arg(number, 12, 16, QLatin1Char('0')).toUpper();
    return NoteType(QUuid::fromString(id), QString::fromUtf8(name), true);
}

// All fifteen, made once on first use (thread-safe static initialisation).
const QList<NoteType> &builtInTable()
{
    // The accessors below pick entries by position and legalDefaults takes the first six, so
    // inserting or reordering entries would change which type each one returns. Changing a number
    // would stop stored ids from matching.
    static const QList<NoteType> table{
        makeBuiltIn(0x01, "File Note"),         makeBuiltIn(0x02, "Telephone Attendance"),
        makeBuiltIn(0x03, "Conference Note"),   makeBuiltIn(0x04, "Advice Note"),
        makeBuiltIn(0x05, "Capacity Note"),     makeBuiltIn(0x06, "Settlement Note"),
        makeBuiltIn(0x07, "Consultation Note"), makeBuiltIn(0x08, "Clinical Note"),
        makeBuiltIn(0x09, "Phone Call"),        makeBuiltIn(0x0A, "Meeting Note"),
        makeBuiltIn(0x0B, "Site Inspection"),   makeBuiltIn(0x0C, "Client Meeting"),
        makeBuiltIn(0x0D, "Email Summary"),     makeBuiltIn(0x0E, "Property Inspection"),
        makeBuiltIn(0x0F, "Review Note"),
    };
    return table;
}

} // namespace

NoteType::NoteType(const QUuid &id, const QString &name, bool isBuiltIn)
    : m_id(id), m_name(name), m_isBuiltIn(isBuiltIn)
{
}

const NoteType &NoteType::fileNote()
{
    return builtInTable().at(0);
}
const NoteType &NoteType::telephoneAttendance()
{
    return builtInTable().at(1);
}
const NoteType &NoteType::conferenceNote()
{
    return builtInTable().at(2);
}
const NoteType &NoteType::adviceNote()
{
    return builtInTable().at(3);
}
const NoteType &NoteType::capacityNote()
{
    return builtInTable().at(4);
}
const NoteType &NoteType::settlementNote()
{
    return builtInTable().at(5);
}
const NoteType &NoteType::consultationNote()
{
    return builtInTable().at(6);
}
const NoteType &NoteType::clinicalNote()
{
    return builtInTable().at(7);
}
const NoteType &NoteType::phoneCall()
{
    return builtInTable().at(8);
}
const NoteType &NoteType::meetingNote()
{
    return builtInTable().at(9);
}
const NoteType &NoteType::siteInspection()
{
    return builtInTable().at(10);
}
const NoteType &NoteType::clientMeeting()
{
    return builtInTable().at(11);
}
const NoteType &NoteType::emailSummary()
{
    return builtInTable().at(12);
}
const NoteType &NoteType::propertyInspection()
{
    return builtInTable().at(13);
}
const NoteType &NoteType::reviewNote()
{
    return builtInTable().at(14);
}

const QList<NoteType> &NoteType::legalDefaults()
{
    // File Note to Settlement Note, positions 0 to 5.
    static const QList<NoteType> list = builtInTable().mid(0, 6);
    return list;
}

const QList<NoteType> &NoteType::additionalBuiltIns()
{
    // Everything from position 6 on, so a type appended to the table appears here without further
    // change.
    static const QList<NoteType> list = builtInTable().mid(6);
    return list;
}

const QList<NoteType> &NoteType::allBuiltIns()
{
    static const QList<NoteType> list = legalDefaults() + additionalBuiltIns();
    return list;
}

// Compares the id alone and returns a copy; an id outside the table, such as that of a user's own
// type, gives none.
std::optional<NoteType> NoteType::builtIn(const QUuid &id)
{
    for (const NoteType &t : allBuiltIns()) {
        if (t.id() == id)
            return t;
    }
    return std::nullopt;
}

std::optional<NoteType> NoteType::fromLegacyName(const QString &name)
{
    // Older versions stored the default type by its name; "Custom…" was the picker's entry for a
    // type of one's own and maps to the plain file note.
    if (name == QStringLiteral("Custom\u2026"))
        return fileNote();
    // Only the six legal defaults are searched, by exact name: "Advice Note" is found, while
    // "Phone Call" and "advice note" give none.
    for (const NoteType &t : legalDefaults()) {
        if (t.name() == name)
            return t;
    }
    return std::nullopt;
}

QJsonObject NoteType::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), json::uuidToJson(m_id)},
        {QStringLiteral("name"), m_name},
        {QStringLiteral("isBuiltIn"), m_isBuiltIn},
    };
}

// All three fields are required, and the first that fails, in the order id, name, isBuiltIn,
// decides the error. The values are taken as stored and not compared with the table, so an object
// with a built-in id keeps its own name and flag.
json::Decoded<NoteType> NoteType::fromJson(const QJsonValue &value)
{
    auto object = json::objectFromJson(value);
    if (!object)
        return object.error();
    auto id = json::requiredField<QUuid>(object.value(), QStringLiteral("id"), &json::uuidFromJson);
    if (!id)
        return id.error();
    auto name = json::requiredField<QString>(object.value(), QStringLiteral("name"), &json::stringFromJson);
    if (!name)
        return name.error();
    auto isBuiltIn = json::requiredField<bool>(object.value(), QStringLiteral("isBuiltIn"), &json::boolFromJson);
    if (!isBuiltIn)
        return isBuiltIn.error();
    return NoteType(id.value(), name.value(), isBuiltIn.value());
}

} // namespace quillane
