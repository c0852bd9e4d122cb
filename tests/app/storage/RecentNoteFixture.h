#pragma once

#include "app/storage/RecentNote.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QUrl>
#include <QUuid>

namespace recentnotefixture {

// A PDF note of one client's matter, made at a fixed local time, with a fresh id: the recent-note
// tests vary only its path and description.
inline quillane::RecentNote note(const QString &path, const QString &description = QStringLiteral("Call with agent"))
{
    return quillane::RecentNote{
        .id = QUuid::createUuid(),
        .fileURL = QUrl::fromLocalFile(path),
        .matterNumber = QStringLiteral("013456"),
        .clientName = QStringLiteral("SMITH John"),
        .noteTypeName = QStringLiteral("Telephone Attendance"),
        .noteDescription = description,
        .durationMinutes = 6,
        .bodyText = QStringLiteral("Body"),
        .outputFormat = QStringLiteral("pdf"),
        .createdAt = QDateTime(QDate(2026, 1, 8), QTime(14, 30)),
    };
}

} // namespace recentnotefixture
