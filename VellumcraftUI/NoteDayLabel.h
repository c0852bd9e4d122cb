#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// The short name of a note's day: "Today", "Yesterday", or the weekday and date ("Thu 8 Jan"),
// with the year and no weekday for another year ("8 Jan 2025"). Words and patterns come from
// the locale's data; days are counted in the given time zone.
namespace quillane::NoteDayLabel {

QString label(const QDateTime &date, const QDateTime &now, const QTimeZone &timeZone,
              const QLocale &locale = QLocale());

} // namespace quillane::NoteDayLabel
