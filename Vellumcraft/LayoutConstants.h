#pragma once

#include "Vellumcraft/JsonCoding.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace quillane {

class DateFormatter;

// The layout choices a user can make about a note document, and every date and time text that
// notes and panels show.
class LayoutConstants
{
public:
    LayoutConstants() = delete;

    class TimeFormat;

    // Font sizes of the PDF note, in points, top of the page to bottom.
    struct PDFFontSize
    {
        static constexpr double letterhead = 14;
        static constexpr double headerLabel = 10;
        static constexpr double headerValue = 11;
        static constexpr double title = 16;
        static constexpr double body = 11;
        static constexpr double footer = 9;
        static constexpr double labelColumnMinWidth = 80;
    };

    // Paper of the PDF note, portrait, in points.
    class PageSize
    {
    public:
        enum Value : quint8 { usLetter, a4 };
        constexpr PageSize(Value v = a4) : m_value(v) {}
        constexpr operator Value() const { return m_value; }

        static const QList<PageSize> &allCases();  // usLetter, a4
        QString id() const { return storedValue(); }
        QString storedValue() const;               // "usLetter", "a4"
        static std::optional<PageSize> fromStoredValue(QStringView stored);
        QString displayName() const;               // "US Letter", "A4"
        double width() const;                      // 612, 595
        double height() const;                     // 792, 842

        QJsonValue toJson() const { return json::enumToJson(*this); }
        static json::Decoded<PageSize> fromJson(const QJsonValue &v) { return json::enumFromJson<PageSize>(v); }

    private:
        Value m_value;
    };

    // One margin on all four sides of every page.
    class PageMargins
    {
    public:
        enum Value : quint8 { narrow, standard, wide };
        constexpr PageMargins(Value v = standard) : m_value(v) {}
        constexpr operator Value() const { return m_value; }

        static const QList<PageMargins> &allCases();  // narrow, standard, wide
        QString id() const { return storedValue(); }
        QString storedValue() const;                  // the case name
        static std::optional<PageMargins> fromStoredValue(QStringView caseName);
        double points() const;                        // 54, 72, 90
        // Exact match of 54, 72 or 90, else none.
        static std::optional<PageMargins> fromPoints(double points);
        QString displayName() const;                  // "Narrow (0.75\")", ...

        // {"narrow":{}}: an object whose only member is the case name, with an empty object.
        QJsonObject toJson() const;
        // Fails with typeMismatch "Invalid number of keys found, expected one." unless exactly
        // one member is a case name; a member value that is not an object fails too.
        static json::Decoded<PageMargins> fromJson(const QJsonValue &v);

    private:
        Value m_value;
    };

    class DateFormatStyle
    {
    public:
        // `long_` is the "long" style ("long" is a C++ keyword); it is stored as "long".
        enum Value : quint8 { medium, long_, iso };
        constexpr DateFormatStyle(Value v = medium) : m_value(v) {}
        constexpr operator Value() const { return m_value; }

        static const QList<DateFormatStyle> &allCases();  // medium, long, iso
        QString id() const { return storedValue(); }
        QString storedValue() const;                      // "medium", "long", "iso"
        static std::optional<DateFormatStyle> fromStoredValue(QStringView stored);
        QString displayName() const;                      // "Medium", "Long", "ISO 8601"
        // Fixed samples at 12-hour time: "8 Jan 2026 at 2:30 pm", ...
        QString example() const;
        // The same sample with the 24-hour test applied for the user's current region.
        QString example(TimeFormat timeFormat) const;

        QJsonValue toJson() const { return json::enumToJson(*this); }
        static json::Decoded<DateFormatStyle> fromJson(const QJsonValue &v) { return json::enumFromJson<DateFormatStyle>(v); }

    private:
        Value m_value;
    };

    class TimeFormat
    {
    public:
        enum Value : quint8 { twelveHour, twentyFourHour, system };
        constexpr TimeFormat(Value v = system) : m_value(v) {}
        constexpr operator Value() const { return m_value; }

        static const QList<TimeFormat> &allCases();  // twelveHour, twentyFourHour, system
        QString id() const { return storedValue(); }
        QString storedValue() const;                 // "twelveHour", "twentyFourHour", "system"
        static std::optional<TimeFormat> fromStoredValue(QStringView stored);
        QString displayName() const;                 // "12-hour (2:30 pm)", "24-hour (14:30)", "System Setting"

        QJsonValue toJson() const { return json::enumToJson(*this); }
        static json::Decoded<TimeFormat> fromJson(const QJsonValue &v) { return json::enumFromJson<TimeFormat>(v); }

    private:
        Value m_value;
    };

    // --- The user's region ----------------------------------------------------------------------
    // The locale whose hour cycle `system` follows (ICU id such as "en_AU"): the override when set,
    // else the system locale at the moment of the call.
    static QString currentRegionLocale();
    // Sets (or with nullopt clears) the region locale process-wide; tests use "en_GB", "en_US".
    static void setRegionLocaleOverride(const std::optional<QString> &localeId);

    // Holds a region-locale override for a scope (a test), restoring the previous one after.
    class ScopedRegionLocale
    {
    public:
        explicit ScopedRegionLocale(const QString &localeId);
        ~ScopedRegionLocale();
        ScopedRegionLocale(const ScopedRegionLocale &) = delete;
        ScopedRegionLocale &operator=(const ScopedRegionLocale &) = delete;

    private:
        std::optional<QString> m_previous;
    };

    // --- Date and time texts ----------------------------------------------------------------------
    // twelveHour: false; twentyFourHour: true; system: whether the locale's best pattern for the
    // skeleton "j" writes hours 0-23 ("H") or 1-24 ("k").
    static bool uses24HourClock(const QString &localeId, TimeFormat timeFormat);
    // A new formatter for the pattern (POSIX English, Gregorian, "am"/"pm", local time zone).
    static std::unique_ptr<DateFormatter> makeDateFormatter(const QString &pattern);

    // "8 Jan 2026 at 2:30 pm", "8 January 2026 at 14:30", "2026-01-08T14:30:00".
    static QString formatDateTime(const QDateTime &date, TimeFormat timeFormat, DateFormatStyle style);
    static QString formatDateTime(const QDateTime &date, DateFormatStyle style);  // twelveHour
    // "8 Jan 2026", "8 January 2026", "2026-01-08".
    static QString formatDate(const QDateTime &date, DateFormatStyle style);
    // The time alone as a date style wants it: iso always "14:30".
    static QString formatTimeInStyle(const QDateTime &date, TimeFormat timeFormat, DateFormatStyle style);
    // "2:30 pm" or "14:30".
    static QString formatTime(const QDateTime &date, TimeFormat timeFormat);
};

inline size_t qHash(LayoutConstants::PageSize v, size_t seed = 0) { return ::qHash(int(LayoutConstants::PageSize::Value(v)), seed); }
inline size_t qHash(LayoutConstants::PageMargins v, size_t seed = 0) { return ::qHash(int(LayoutConstants::PageMargins::Value(v)), seed); }
inline size_t qHash(LayoutConstants::DateFormatStyle v, size_t seed = 0) { return ::qHash(int(LayoutConstants::DateFormatStyle::Value(v)), seed); }
inline size_t qHash(LayoutConstants::TimeFormat v, size_t seed = 0) { return ::qHash(int(LayoutConstants::TimeFormat::Value(v)), seed); }

} // namespace quillane
