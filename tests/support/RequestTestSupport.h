/*
 * Builds note requests of a chosen age, and compact JSON bytes, as input for tests.
 */
#pragma once

#include "Vellumcraft/JsonCoding.h"
#include "app/requests/NoteRequest.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace requesttest {

// A request as the helper writes it, `ageSeconds` before `now`.
inline quillane::NoteRequest makeRequest(const QString &folder, const QDateTime &now, double ageSeconds = 0,
                                         std::optional<quillane::NewFileType> kind = std::nullopt)
{
    // Counting in milliseconds keeps fractions: an age of 1.5 moves the time back by 1500, and a
    // negative age puts it after `now`.
    return quillane::NoteRequest{folder, now.addMSecs(-qint64(ageSeconds * 1000)), QUuid::createUuid(), kind};
}

inline QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace requesttest
