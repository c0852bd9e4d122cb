#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace quillane {

// A date formatter for one UTS #35 pattern, in the POSIX English locale "en_US_POSIX" with the
// Gregorian calendar, "am"/"pm" and the local time zone: the same digits and English month names
// whatever the user's language. Safe to share between threads (each format call is serialised on
// the formatter), and follows the current local time zone at each call.
class DateFormatter
{
public:
    explicit DateFormatter(const QString &pattern);
    ~DateFormatter();
    DateFormatter(const DateFormatter &) = delete;
    DateFormatter &operator=(const DateFormatter &) = delete;

    const QString &pattern() const { return m_pattern; }
    // The point in time written in the local time zone. An invalid date gives empty text.
    QString format(const QDateTime &date) const;

    // --- The local time zone ------------------------------------------------------------------
    // The IANA id of the zone every formatter writes in: the override when set, else the
    // system's zone.
    static QByteArray currentTimeZoneId();

    // Holds a zone override for a scope (a test), restoring the previous one after.
    class ScopedTimeZone
    {
    public:
        explicit ScopedTimeZone(const QByteArray &ianaId);
        ~ScopedTimeZone();
        ScopedTimeZone(const ScopedTimeZone &) = delete;
        ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

    private:
        std::optional<QByteArray> m_previous;
    };

private:
    struct Impl;
    QString m_pattern;
    std::unique_ptr<Impl> d;
};

} // namespace quillane
