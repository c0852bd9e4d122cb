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
    return quillane::RecentNote{QUuid::createUuid(),
                                QUrl::fromLocalFile(path),
                                QStringLiteral("013456"),
                                QStringLiteral("SMITH John"),
                                QStringLiteral("Telephone Attendance"),
                                description,
                                std::nullopt,
                                6,
                                QStringLiteral("Body"),
                                QStringLiteral("pdf"),
                                QDateTime(QDate(2026, 1, 8), QTime(14, 30)),
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                std::nullopt};
}

} // namespace recentnotefixture
