#pragma once

#include "Vellumcraft/JsonCoding.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillane {

// What kind of record a note is. Two types are the same type when their ids are equal, whatever
// their names: a renamed built-in is still that built-in.
class NoteType
{
public:
    // A null type (null id, empty name); only for containers that need a default value.
    NoteType() = default;
    NoteType(const QUuid &id, const QString &name, bool isBuiltIn);

    const QUuid &id() const { return m_id; }
    const QString &name() const { return m_name; }
    bool isBuiltIn() const { return m_isBuiltIn; }

    friend bool operator==(const NoteType &a, const NoteType &b) { return a.m_id == b.m_id; }

    // The fifteen built-ins, ids 00000000-0000-0000-0000-0000000000NN.
    static const NoteType &fileNote();            // 01
    static const NoteType &telephoneAttendance(); // 02
    static const NoteType &conferenceNote();      // 03
    static const NoteType &adviceNote();          // 04
    static const NoteType &capacityNote();        // 05
    static const NoteType &settlementNote();      // 06
    static const NoteType &consultationNote();    // 07
    static const NoteType &clinicalNote();        // 08
    static const NoteType &phoneCall();           // 09
    static const NoteType &meetingNote();         // 0A
    static const NoteType &siteInspection();      // 0B
    static const NoteType &clientMeeting();       // 0C
    static const NoteType &emailSummary();        // 0D
    static const NoteType &propertyInspection();  // 0E
    static const NoteType &reviewNote();          // 0F

    static const QList<NoteType> &legalDefaults();      // 01-06
    static const QList<NoteType> &additionalBuiltIns(); // 07-0F
    static const QList<NoteType> &allBuiltIns();        // all fifteen, in order

    // The built-in with this id, if any.
    static std::optional<NoteType> builtIn(const QUuid &id);
    // Reads a default type stored by name by older versions (exact comparison).
    static std::optional<NoteType> fromLegacyName(const QString &name);

    // {"id": upper-case UUID text, "name": text, "isBuiltIn": bool}; all three keys are required
    // when reading and nothing is defaulted.
    QJsonObject toJson() const;
    static json::Decoded<NoteType> fromJson(const QJsonValue &value);

private:
    QUuid m_id;
    QString m_name;
    bool m_isBuiltIn = false;
};

inline size_t qHash(const NoteType &t, size_t seed = 0)
{
    return ::qHash(t.id(), seed);
}

} // namespace quillane
